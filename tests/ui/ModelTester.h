#pragma once

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <cstring>

// Qt's model tester watching a model for as long as this lives: every signal the model sends
// is checked against its rows, and every complaint is a failure of the running test.
class ModelTester {
public:
    explicit ModelTester(QAbstractItemModel* model)
        : m_previous(Install())
        , m_tester(model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }
    ~ModelTester() { qInstallMessageHandler(m_previous); }
    ModelTester(const ModelTester&) = delete;
    ModelTester& operator=(const ModelTester&) = delete;

private:
    static QtMessageHandler Install()
    {
        Previous() = qInstallMessageHandler(&Report);
        return Previous();
    }

    static QtMessageHandler& Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }

    static void Report(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && std::strcmp(context.category, "qt.modeltest") == 0)
            ADD_FAILURE() << "model tester: " << message.toStdString();
        else if (Previous())
            Previous()(type, context, message);
    }

    QtMessageHandler m_previous;
    QAbstractItemModelTester m_tester;
};
