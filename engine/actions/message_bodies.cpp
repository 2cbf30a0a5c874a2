/*
 * Finds a mail template by id in MailsList and expands its macros, or expands the caller's text
 * when there is no match.
 */
#include "engine/actions/message_bodies.h"

#include "core/lists/mail_list.h"
#include "core/text/message_macros.h"

namespace nv {

const char* const kBuiltInPagerText =
    "Host changed status\r\n"
    "\r\n"
    "Test : %HostName%\r\n"
    "Method : %TestMethod%\r\n"
    "Status : %STATUS%\r\n"
    "Time : %DATETIME%";

std::string ActionMessageBody(int32_t templateId, const std::string& builtInText, const TFolderRec* folder,
                              const TCustomTest* test, std::string* charset) {
    // A null list gives -1, the same as an unknown id.
    const int i = MailsList ? MailsList->IndexOfID(templateId) : -1;
    if (i < 0) {
        // Cleared so that no earlier value of the caller's survives.
        if (charset) charset->clear();
        return ExpandMessageMacros(builtInText, folder, test);
    }
    const TMailRec& mail = *MailsList->Item(i);
    if (charset) *charset = mail.Charset;
    return ExpandMessageMacros(mail.Body, folder, test);
}

}  // namespace nv
