// The ODBC test's handling of an agent's reply value: the first byte picks the column type, the second
// the condition and the empty status, the rest is "value LF limit".
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/odbc_test_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const int kTypes[] = {0, 1, 4, 5, -5, -6, -7, 6, 7, 8, 9, 91, 93, 12, -1, 2, 3};
    const int sqlType = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    nv::TODBCRec rec{};
    rec.Condition = data[1] % 7;
    rec.EmptyStatus = static_cast<uint16_t>((data[1] >> 4) % 3);
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t lf = rest.find('\n');
    const std::string text = rest.substr(0, lf);
    rec.Value = lf == std::string::npos ? std::string() : rest.substr(lf + 1);
    try {
        const nv::TOdbcValue value = sqlType == 0 ? nv::TOdbcValue::Text(text) : nv::OdbcValueFromAgentText(text, sqlType);
        (void)nv::CheckOdbcValue(rec, value, sqlType);
    } catch (const nv::Exception&) {
    }
    return 0;
}
