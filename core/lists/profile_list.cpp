/*
 * Holds the parts of the profile lists that do not depend on the record type: name comparison, the
 * file header and the backup made before a conversion. ReadListFrameHeader and
 * WriteListFrameHeader mirror each other field by field and leave the stream at the first record.
 * They do not touch the stream's key; the list template sets it between header and records. A
 * failed copy to a place the operator chose surfaces as EInOutError, which BackupCopyRefusal turns
 * into a text.
 */
#include "core/lists/profile_list.h"

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"

namespace nv {

bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

uint16_t ReadListFrameHeader(TFileStreamEx& s, const TListFileFormat& format, int32_t& count, int32_t* lastID) {
    if (!format.signature.empty()) {
        if (s.ReadString() != format.signature) throw EInOutError(format.wrongSignatureText);
    }
    const uint16_t version = s.ReadWord();
    if (version > format.currentVersion || version < format.lowestVersion) throw EInOutError(format.versionText);
    count = s.ReadInt32();
    // With lastIdFromVersion 7, a version 6 file skips this and *lastID keeps its old value. The
    // number is read even when lastID is null, so that the stream moves past it.
    if (format.lastIdFromVersion != 0 && version >= format.lastIdFromVersion) {
        const int32_t id = s.ReadInt32();
        if (lastID) *lastID = id;
    }
    return version;
}

void WriteListFrameHeader(TFileStreamEx& s, const TListFileFormat& format, int32_t count, int32_t lastID) {
    if (!format.signature.empty()) s.WriteString(format.signature);
    s.WriteWord(format.currentVersion);
    s.WriteInt32(count);
    // No version test is needed as long as lastIdFromVersion is not above currentVersion, the
    // version written here.
    if (format.lastIdFromVersion != 0) s.WriteInt32(lastID);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // The dot in "a.b/list" belongs to the directory, so the extension is appended; "a/list.lst"
    // with ".~ls" becomes "a/list.~ls".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + extension;
    return fileName.substr(0, dot) + extension;
}

void OfferBackupCopy(const std::string& fileName, const std::string& extension, bool ask) {
    const std::string backup = ChangeFileExt(fileName, extension);
    Prompt& prompt = CurrentPrompt();
    if (ask && prompt.CanAsk()) {
        const int answer = prompt.MessageDlg("File " + fileName + " will be converted into the new format.\r\n" +
                                                 "Do you want to create a backup copy?",
                                             TMsgDlgType::mtConfirmation, mbYes | mbNo);
        if (answer != mrYes) return;
        SaveDialogRequest req;
        req.fileName = backup;
        // A dialog filter needs a pattern ("*.~ls") and the default extension goes without its dot.
        const std::string bare = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
        req.defaultExt = bare;
        req.filter = "*." + bare + "|*." + bare + "|All files (*.*)|*.*";
        std::string chosen;
        // A cancelled dialog counts like a No: the function returns normally and the caller goes
        // on without a copy.
        if (!prompt.SaveDialog(req, chosen) || chosen.empty()) return;
        // The operator asked for this copy: without it the file is not converted.
        try {
            WriteFileAtomic(chosen, ReadWholeFile(fileName));
        } catch (const std::exception& e) {
            throw EInOutError("The file \"" + fileName + "\" was not converted: no backup copy of it could be kept (" +
                              e.what() + ")");
        }
        return;
    }
    KeepBackupCopy(fileName, extension);
}

std::string BackupCopyRefusal(const std::string& fileName, const std::string& extension, bool ask) {
    try {
        OfferBackupCopy(fileName, extension, ask);
    } catch (const EInOutError& e) {
        return e.what();
    }
    return {};
}

}  // namespace nv
