// A stand-in for the Oracle client library, for tests only (no such server or client exists in
// Debian). It exports the C calls the login uses with a small behaviour driven by the environment:
//   NV_FAKE_OCI_LOG       file that gets one line per call ("OCIHandleFree 8", "OCIAttrSet user=scott")
//   NV_FAKE_OCI_PASSWORD  the password OCISessionBegin accepts (any when unset)
//   NV_FAKE_OCI_FAIL      the name of one call that returns -1 with error 12545
// A wrong password fails OCISessionBegin with error 1017. Built a second time without OCISessionBegin
// (NV_FAKE_OCI_WITHOUT_SESSION_BEGIN) for the missing-entry-point case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Handle {
    uint32_t magic = 0x0C1A11C0;
    uint32_t type = 0;
    std::string user, password;
    int errorCode = 0;
    std::string errorText;
};

void Log(const std::string& line) {
    const char* path = std::getenv("NV_FAKE_OCI_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

bool Fails(const char* name) {
    const char* f = std::getenv("NV_FAKE_OCI_FAIL");
    return f && std::strcmp(f, name) == 0;
}

int32_t Fail(void* error, int code, const char* text) {
    auto* e = static_cast<Handle*>(error);
    if (e && e->magic == 0x0C1A11C0) {
        e->errorCode = code;
        e->errorText = text;
    }
    return -1;
}

Handle* AsHandle(void* p) {
    auto* h = static_cast<Handle*>(p);
    return h && h->magic == 0x0C1A11C0 ? h : nullptr;
}

}  // namespace

extern "C" {

int32_t OCIInitialize(uint32_t mode, void*, void*, void*, void*) {
    Log("OCIInitialize " + std::to_string(mode));
    return Fails("OCIInitialize") ? -1 : 0;
}

int32_t OCIEnvInit(void** env, uint32_t, size_t, void**) {
    Log("OCIEnvInit");
    if (Fails("OCIEnvInit")) return -1;
    auto* h = new Handle;
    h->type = 1;
    *env = h;
    return 0;
}

int32_t OCIHandleAlloc(const void*, void** handle, uint32_t type, size_t, void**) {
    Log("OCIHandleAlloc " + std::to_string(type));
    auto* h = new Handle;
    h->type = type;
    *handle = h;
    return 0;
}

int32_t OCIServerAttach(void*, void* error, const unsigned char* link, int32_t length, uint32_t) {
    Log("OCIServerAttach " + std::string(reinterpret_cast<const char*>(link), static_cast<size_t>(length)));
    if (Fails("OCIServerAttach")) return Fail(error, 12545, "ORA-12545: Connect failed because target host or object does not exist");
    return 0;
}

int32_t OCIAttrSet(void* target, uint32_t, void* value, uint32_t size, uint32_t attr, void*) {
    Handle* h = AsHandle(target);
    if (!h) return -2;
    if (attr == 22) h->user.assign(static_cast<const char*>(value), size), Log("OCIAttrSet user=" + h->user);
    else if (attr == 23) h->password.assign(static_cast<const char*>(value), size), Log("OCIAttrSet password");
    else Log("OCIAttrSet " + std::to_string(attr));
    return 0;
}

#ifndef NV_FAKE_OCI_WITHOUT_SESSION_BEGIN
int32_t OCISessionBegin(void*, void* error, void* session, uint32_t credentials, uint32_t) {
    Log("OCISessionBegin " + std::to_string(credentials));
    Handle* s = AsHandle(session);
    const char* want = std::getenv("NV_FAKE_OCI_PASSWORD");
    if (Fails("OCISessionBegin") || !s || (want && s->password != want))
        return Fail(error, 1017, "ORA-01017: invalid username/password; logon denied");
    return 0;
}
#endif

int32_t OCISessionEnd(void*, void*, void*, uint32_t) {
    Log("OCISessionEnd");
    return 0;
}

int32_t OCIServerDetach(void*, void*, uint32_t) {
    Log("OCIServerDetach");
    return 0;
}

int32_t OCIHandleFree(void* handle, uint32_t type) {
    Handle* h = AsHandle(handle);
    if (!h || h->type != type) {
        Log("OCIHandleFree BAD " + std::to_string(type));
        return -2;
    }
    Log("OCIHandleFree " + std::to_string(type));
    h->magic = 0;
    delete h;
    return 0;
}

int32_t OCIErrorGet(void* handle, uint32_t record, unsigned char*, int32_t* code, unsigned char* buffer,
                    uint32_t size, uint32_t) {
    Handle* h = AsHandle(handle);
    if (!h || record != 1 || h->errorCode == 0) return 100;
    *code = h->errorCode;
    std::snprintf(reinterpret_cast<char*>(buffer), size, "%s", h->errorText.c_str());
    return 0;
}

}  // extern "C"
