#include "core/lists/agents_csv.h"

#include "core/files/keyed_string_bound.h"

#include <charconv>

#include "core/base/strings.h"

namespace nv {

namespace {

std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The address as it is, unless that would not read back: with a comma or a quote in it, or blanks or
// control characters at an end (the reader trims its lines), it goes in quotes like the other texts.
std::string AddressField(const std::string& address) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    if (address.find_first_of(",\"") == std::string::npos &&
        (address.empty() || (!blank(address.front()) && !blank(address.back()))))
        return address;
    return Quoted(address);
}

// "" back to ", one pass from the left: four quotes are two.
std::string Unquoted(const std::string& inner) {
    std::string out;
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
}

// A non-negative decimal number that fits an int32; nothing else around it.
bool ToCount(const std::string& text, int32_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0;
}

std::string FieldError(const char* what, const char* field, int lineNo) {
    return std::string("Error: ") + what + " \"" + field + "\" field in line " + std::to_string(lineNo);
}

}  // namespace

std::string AgentsCsvText(const TOxaList& list) {
    std::string text = std::string(kAgentsCsvHeader) + "\r\n";
    for (int i = 0; i < list.Count(); ++i) {
        const TOXARec& r = *list.Item(i);
        text += AddressField(r.Address) + "," + Quoted(r.Name) + "," + std::to_string(r.Port) + "," + std::to_string(r.Timeout) +
                "," + Quoted(r.Password) + "\r\n";
    }
    return text;
}

std::string ExtractCsvField(std::string& line) {
    bool quoted = false;
    size_t end = 0;
    for (; end < line.size(); ++end) {
        if (line[end] == '"') quoted = !quoted;
        else if (line[end] == ',' && !quoted) break;
    }
    std::string field = line.substr(0, end);
    line.erase(0, end < line.size() ? end + 1 : end);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = Unquoted(field.substr(1, field.size() - 2));
    return field;
}

TAgentsCsvFile ParseAgentsCsv(const std::string& text) {
    TAgentsCsvFile file;
    const std::vector<std::string> lines = TextLines(text);
    if (lines.empty() || LowerAscii(Trim(lines[0])) != LowerAscii(kAgentsCsvHeader)) return file;
    file.HeaderOk = true;
    for (size_t i = 1; i < lines.size(); ++i) {
        TAgentsCsvLine out;
        out.LineNo = static_cast<int>(i) + 1;
        std::string line = Trim(lines[i]);
        TOXARec& r = out.Rec;
        r.Address = ExtractCsvField(line);
        r.Name = ExtractCsvField(line);
        const std::string port = ExtractCsvField(line);
        const std::string timeout = ExtractCsvField(line);
        r.Password = ExtractCsvField(line);
        if (r.Address.empty()) out.Error = FieldError("Empty", "Address", out.LineNo);
        else if (r.Name.empty()) out.Error = FieldError("Empty", "Name", out.LineNo);
        else if (!ToCount(port, r.Port)) out.Error = FieldError("Wrong", "Port", out.LineNo);
        else if (!ToCount(timeout, r.Timeout)) out.Error = FieldError("Wrong", "Timeout", out.LineNo);
        // A value the agents list could not store skips its line, the bound named.
        else if (std::string refusal = KeyedStringRefusal("The \"Address\" field", r.Address); !refusal.empty())
            out.Error = "Error: " + refusal + " (line " + std::to_string(out.LineNo) + ")";
        else if (std::string refusal = KeyedStringRefusal("The \"Name\" field", r.Name); !refusal.empty())
            out.Error = "Error: " + refusal + " (line " + std::to_string(out.LineNo) + ")";
        else if (std::string refusal = KeyedStringRefusal("The \"Password\" field", r.Password); !refusal.empty())
            out.Error = "Error: " + refusal + " (line " + std::to_string(out.LineNo) + ")";
        file.Lines.push_back(std::move(out));
    }
    return file;
}

}  // namespace nv
