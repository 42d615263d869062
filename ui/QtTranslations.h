#pragma once

class QCoreApplication;

namespace zorvik::ui {

// Qt's own texts (file dialogs, context menus, standard buttons, the command line's help)
// in the language of the window, which is Russian whatever the system's language. Where
// the translations are not installed, Qt's texts stay in English and nothing else changes.
void InstallQtTranslations(QCoreApplication& application);

} // namespace zorvik::ui
