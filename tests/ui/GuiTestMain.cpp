// The main of every window test: Qt's offscreen platform, so that the tests need no display
// and every window meets the same screen, however the tests are started; Qt's own texts in
// Russian, as the program has them.
#include "QtTranslations.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallQtTranslations(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
