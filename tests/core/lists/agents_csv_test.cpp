// The agents CSV text: fields taken the way the import takes them, the errors that skip a line, and an
// export that Python's csv module reads back field for field (quotes inside values included).
#include <gtest/gtest.h>

#include "core/lists/agents_csv.h"
#include "tests/support/run_tool.h"

using namespace nv;

// ExtractCsvField returns the first field and shortens the line it was given to what follows the
// comma, so repeated calls walk through a line. From "a,b" it returns "a" and leaves "b".
TEST(ExtractCsvField, TableOfLines) {
    struct Case {
        const char* line;
        const char* field;
        const char* rest;
    };
    // Quotes that enclose a whole field are removed and each doubled quote inside becomes one.
    // Quotes that begin in the middle of a field are kept as text, and a quote that is never
    // closed takes the rest of the line, commas included, and stays in the field.
    const Case cases[] = {
        {"a,b", "a", "b"},
        {"\"x, y\",2", "x, y", "2"},
        {"\"he said \"\"hi\"\"\",2", "he said \"hi\"", "2"},
        {"\"\"\"\"\"\",z", "\"\"", "z"},  // a value of two quotes
        {"\"\",z", "", "z"},
        {"last", "last", ""},
        {"", "", ""},
        {",x", "", "x"},
        {"ab\"c,d\"e,f", "ab\"c,d\"e", "f"},  // quotes inside keep the comma, the field keeps them
        {"\"open to the end", "\"open to the end", ""},
    };
    for (const Case& c : cases) {
        // A copy, because the call consumes it.
        std::string line = c.line;
        EXPECT_EQ(ExtractCsvField(line), c.field) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}

TEST(ParseAgentsCsv, HeaderAndLineErrors) {
    // All five columns are needed: a header that stops after Port is refused even though the data
    // line has five fields.
    EXPECT_FALSE(ParseAgentsCsv("Address,Name,Port\r\n1.2.3.4,a,1,2,p\r\n").HeaderOk);
    EXPECT_FALSE(ParseAgentsCsv("").HeaderOk);
    // The header names match in any letter case.
    const TAgentsCsvFile f = ParseAgentsCsv(
        "ADDRESS,name,Port,TimeOut,password\r\n"
        "10.0.0.1,\"one\",1055,120000,\"secret\"\r\n"
        "10.0.0.2,\"two\",abc,120000,\"\"\r\n"
        ",\"three\",1,1,\r\n"
        "10.0.0.4,,1,1,\r\n"
        "10.0.0.5,five,-1,1,\r\n"
        "10.0.0.6,six,1,1.5,\r\n"
        "  10.0.0.7,\"seven, with comma\",7,0,  \r\n");
    ASSERT_TRUE(f.HeaderOk);
    // Lines that fail keep their place with an Error, so the count equals the data lines.
    ASSERT_EQ(f.Lines.size(), 7u);
    EXPECT_EQ(f.Lines[0].Error, "");
    EXPECT_EQ(f.Lines[0].Rec.Address, "10.0.0.1");
    EXPECT_EQ(f.Lines[0].Rec.Name, "one");
    EXPECT_EQ(f.Lines[0].Rec.Port, 1055);
    EXPECT_EQ(f.Lines[0].Rec.Timeout, 120000);
    EXPECT_EQ(f.Lines[0].Rec.Password, "secret");
    EXPECT_EQ(f.Lines[1].Error, "Error: Wrong \"Port\" field in line 3");
    EXPECT_EQ(f.Lines[2].Error, "Error: Empty \"Address\" field in line 4");
    EXPECT_EQ(f.Lines[3].Error, "Error: Empty \"Name\" field in line 5");
    // A minus sign is refused just like letters.
    EXPECT_EQ(f.Lines[4].Error, "Error: Wrong \"Port\" field in line 6");
    // 1.5 is refused because the timeout has to be a whole number.
    EXPECT_EQ(f.Lines[5].Error, "Error: Wrong \"Timeout\" field in line 7");
    // A timeout of 0 is accepted.
    EXPECT_EQ(f.Lines[6].Error, "");
    EXPECT_EQ(f.Lines[6].Rec.Name, "seven, with comma");
    // The field held two blanks, which are trimmed away.
    EXPECT_EQ(f.Lines[6].Rec.Password, "");
}

// A field longer than the agents list stores skips its line with the field and the bound named; a field
// at the bound is taken whole.
TEST(ParseAgentsCsv, AFieldLongerThanTheListStoresSkipsItsLine) {
    const std::string over(65536, 'x');
    const std::string at(65535, 'y');
    const std::string tail = " bytes long; a list file holds texts of at most 65535 bytes";
    // The quoted case has 65538 characters between its commas, yet the message says 65536: the
    // length is that of the value without its enclosing quotes.
    const struct {
        const char* name;
        std::string line;
        std::string error;
    } cases[] = {
        {"address", over + ",a,1,1,pw", "Error: The \"Address\" field is 65536" + tail + " (line 2)"},
        {"name", "10.0.0.1," + over + ",1,1,pw", "Error: The \"Name\" field is 65536" + tail + " (line 2)"},
        {"password", "10.0.0.1,a,1,1," + over, "Error: The \"Password\" field is 65536" + tail + " (line 2)"},
        {"quoted name over the bound", "10.0.0.1,\"" + over + "\",1,1,pw",
         "Error: The \"Name\" field is 65536" + tail + " (line 2)"},
        {"every field at the bound", at + "," + at + ",1,1," + at, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TAgentsCsvFile f = ParseAgentsCsv("Address,Name,Port,Timeout,Password\r\n" + c.line + "\r\n");
        ASSERT_TRUE(f.HeaderOk);
        ASSERT_EQ(f.Lines.size(), 1u);
        EXPECT_EQ(f.Lines[0].Error, c.error);
        // Only the case at the bound has no error, and there all three texts must arrive uncut.
        if (c.error.empty()) {
            EXPECT_EQ(f.Lines[0].Rec.Address, at);
            EXPECT_EQ(f.Lines[0].Rec.Name, at);
            EXPECT_EQ(f.Lines[0].Rec.Password, at);
        }
    }
}

// The export is checked by two readers: Python's csv module shows that the text is ordinary CSV,
// and ParseAgentsCsv shows that the import undoes the export.
TEST(AgentsCsvText, PythonCsvReadsEveryField) {
    TOxaList list;
    // The values cover a comma, a quote inside and quotes at both ends, the places where missing
    // quoting or doubling would change a field.
    const char* names[] = {"plain", "with, comma", "quote \" inside", "\"quoted\""};
    const char* passwords[] = {"pw", "p,w", "p\"w", ""};
    for (int i = 0; i < 4; ++i) {
        TOXARec r;
        r.Address = "10.0.0." + std::to_string(i + 1);
        r.Name = names[i];
        r.Port = 1055 + i;
        r.Timeout = 1000 * (i + 1);
        r.Password = passwords[i];
        list.Add(r, false);
    }
    const std::string text = AgentsCsvText(list);
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "Address,Name,Port,Timeout,Password\r\n");
    // Splitting into lines first is possible because none of the values contains a line break.
    const std::string out = nvtest::RunPython(
        "import csv, sys\n"
        "rows = list(csv.reader(sys.stdin.read().splitlines()))\n"
        "for r in rows: print(repr(r))\n",
        {}, text);
    // repr makes empty fields and quotes visible. For i = 2 the row has port 1055+2 = 1057 and
    // timeout 1000*3 = 3000.
    EXPECT_EQ(out,
              "['Address', 'Name', 'Port', 'Timeout', 'Password']\n"
              "['10.0.0.1', 'plain', '1055', '1000', 'pw']\n"
              "['10.0.0.2', 'with, comma', '1056', '2000', 'p,w']\n"
              "['10.0.0.3', 'quote \" inside', '1057', '3000', 'p\"w']\n"
              "['10.0.0.4', '\"quoted\"', '1058', '4000', '']");
    // And our own reader gives the same fields back.
    const TAgentsCsvFile back = ParseAgentsCsv(text);
    // The header is not among the Lines.
    ASSERT_EQ(back.Lines.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Lines[i].Error, "");
        EXPECT_EQ(back.Lines[i].Rec.Name, names[i]);
        EXPECT_EQ(back.Lines[i].Rec.Password, passwords[i]);
    }
}

TEST(AgentsCsvText, AnAddressThatWouldNotReadBackIsQuoted) {
    TOxaList list;
    // Unquoted, "a,b" would split in two; the others test a leading blank and a quote inside.
    const char* addresses[] = {"host.example", "a,b", " padded", "q\"uote"};
    for (const char* a : addresses) {
        TOXARec r;
        r.Address = a;
        r.Name = std::string("n") + a;
        list.Add(r, false);
    }
    const std::string text = AgentsCsvText(list);
    // Starting the search at the line break proves that the address has no quote before it. The
    // name is quoted even when it is plain.
    EXPECT_NE(text.find("\r\nhost.example,\"nhost.example\""), std::string::npos);  // plain stays as it is
    const TAgentsCsvFile back = ParseAgentsCsv(text);
    ASSERT_EQ(back.Lines.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Lines[i].Rec.Address, addresses[i]);
    // The slice skips the header row, and only the address column is printed.
    const std::string out = nvtest::RunPython(
        "import csv, sys\nfor r in list(csv.reader(sys.stdin.read().splitlines()))[1:]: print(repr(r[0]))\n", {}, text);
    EXPECT_EQ(out, "'host.example'\n'a,b'\n' padded'\n'q\"uote'");
}
