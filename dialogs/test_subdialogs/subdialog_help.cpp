#include "dialogs/test_subdialogs/subdialog_help.h"

#include <QAbstractButton>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"

namespace nv {

void ConnectHelpButton(QAbstractButton* button, const std::string& topic) {
    button->setEnabled(true);
    QObject::connect(button, &QAbstractButton::clicked, button, [topic] {
        if (const std::string error = ShowHelpTopic(topic); !error.empty()) CurrentPrompt().ShowMessage(error);
    });
}

void ConnectHelpPage(QAbstractButton* button, const char* page) {
    // The help file is looked up at the click: the program folder may change in between (tests).
    button->setEnabled(true);
    QObject::connect(button, &QAbstractButton::clicked, button, [page] {
        if (const std::string error = ShowHelpTopic(HelpFile() + page); !error.empty())
            CurrentPrompt().ShowMessage(error);
    });
}

}  // namespace nv
