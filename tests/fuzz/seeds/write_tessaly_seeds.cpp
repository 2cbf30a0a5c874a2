// Writes the seeds of tessaly's fuzz targets with the writers of the system: text, HTML and DBF logs
// from the monitor's log writers, qlrep.lst from the report profile list, GIF files from TGif.
// Usage: nv_fuzz_tessaly_seeds <tests/fuzz/corpus folder>.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/gif_image.h"
#include "analyzer/report_profiles.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "engine/db/dbf.h"
#include "engine/logging/log_dbf.h"
#include "engine/logging/log_html.h"
#include "engine/logging/log_record.h"
#include "engine/logging/log_text.h"

using namespace nv;

namespace {

// Gives one message and twelve test records, the same on every call, so the text, HTML and DBF
// logs hold equal data.
std::vector<TLogRecord> Records() {
    std::vector<TLogRecord> out;
    const TDateTime t0 = EncodeDate(2026, 3, 2) + EncodeTime(10, 0, 0);
    out.push_back(TLogRecord::ForMessage("Monitoring started", t0));
    const char* names[] = {"gateway", "web <1>", "disk C:"};
    const char* methods[] = {"Ping", "HTTP", "Drive free space"};
    const char* statuses[] = {"Host is alive", "Bad contents", "Ok", "No answer", "Unknown"};
    const char* replies[] = {"15 ms", "", "2 Gb", "1.5 Mb", "Ok"};
    for (int i = 0; i < 12; ++i) {
        TLogRecord r;
        // A TDateTime counts days, so seconds are divided by 86400. The steps are ten minutes: the
        // last record, i = 11, falls at 11:50.
        r.Time = t0 + i * 600 / 86400.0;
        // Name and method share i % 3 and stay paired, while status and reply go by i % 5. As 3
        // and 5 have no common factor, no combination repeats within the twelve records.
        r.TestName = names[i % 3];
        r.MethodText = methods[i % 3];
        r.StatusName = statuses[i % 5];
        r.Reply = replies[i % 5];
        out.push_back(r);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // The path ends in a slash, so a file name can be added directly. Calling it again for the
    // same folder does no harm.
    auto dir = [&](const std::string& name) {
        std::filesystem::create_directories(root + "/" + name);
        return root + "/" + name + "/";
    };
    // Changes a copy and sets it back, keeping the other fields. It comes before the first header
    // or record, so that all the logs are written under the same formats.
    TFormatSettings fs = *FormatSettings();
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongTimeFormat = "hh:nn:ss";
    SetFormatSettings(fs);

    std::string text, html = HtmlLogHeader(TLogPalette(), false, EncodeDate(2026, 3, 2));
    for (const auto& r : Records()) {
        text += TextLogRecord(r);
        // Cuts a closing tag off the page before the next record is added, so rows continue the
        // same table. The tag has 8 characters, so the test holds only with at most three behind
        // it, such as a line break. The last record's ending stays.
        if (const size_t end = html.rfind("</table>"); end != std::string::npos && end + 12 > html.size()) html.erase(end);
        html += HtmlLogRecord(r, TLogPalette());
    }
    WriteFileAtomic(dir("tessaly_text_log") + "common.txt", text);
    {
        // Tests of one to six records each, names under several methods: lists that outgrow their own
        // room, method lines shared by tests, keys that differ only in their method.
        std::string many;
        const TDateTime t0 = EncodeDate(2026, 3, 2) + EncodeTime(10, 0, 0);
        const char* replies[] = {"15 ms", "", "2 Gb", "Ok", "7 ms", "1.5 Mb"};
        for (int i = 0, n = 0; i < 40; ++i)
            for (int k = 0; k <= i % 6; ++k) {
                TLogRecord r;
                // The minutes run out of order: 0, 37, 74, 21. They repeat after 90 records, and
                // the loops make 136, so some times occur twice.
                r.Time = t0 + (n++ * 37 % 90) * 60 / 86400.0;
                r.TestName = "host " + std::to_string(i % 10);
                // "host 0" comes from i = 0, 10, 20 and 30, as HTTP 0, Ping, HTTP 2 and Ping.
                r.MethodText = i % 4 ? "Ping" : "HTTP " + std::to_string(i % 3);
                r.StatusName = k % 3 ? "Host is alive" : "No answer";
                r.Reply = replies[(i + k) % 6];
                many += TextLogRecord(r);
            }
        WriteFileAtomic(dir("tessaly_text_log") + "many_tests.txt", many);
    }
    WriteFileAtomic(dir("tessaly_html_log") + "common.htm", html);
    {
        TDbf table;
        table.FileName = dir("tessaly_dbf_log") + "common.dbf";
        SetDbfLogFields(table);
        table.CreateTable();
        table.Open();
        for (const auto& r : Records()) WriteDbfLogRecord(table, r);
        table.Close();
        // Leaves only the table in the folder, where each file counts as an input. It is no error
        // if there is no such file.
        std::filesystem::remove(dir("tessaly_dbf_log") + "common.dbt");
    }
    {
        // The chart data: a flag byte and a zoom's lowest and highest value, then a text log whose
        // replies reach the ends of the 64-bit range (in plain numbers and with the units applied).
        auto head = [](uint8_t flags, int64_t lo, int64_t hi) {
            // The head is 17 bytes, with both values in the byte order of the machine that writes
            // them.
            std::string h(1, static_cast<char>(flags));
            h.append(reinterpret_cast<const char*>(&lo), 8);
            h.append(reinterpret_cast<const char*>(&hi), 8);
            return h;
        };
        std::string log;
        const TDateTime t0 = EncodeDate(2026, 3, 2) + EncodeTime(10, 0, 0);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly.
        const char* replies[] = {"9223372036854775807 ms", "-9223372036854775808 ms", "0 ms", "8796093022207 Gb",
                                 "-8796093022208 Gb", "9007199254740993 Mb", "15 ms"};
        // Fourteen records go through the seven replies twice. Seven is odd, so each reply appears
        // once under each test name.
        for (int i = 0; i < 14; ++i) {
            TLogRecord r;
            r.Time = t0 + i * 60 / 86400.0;
            r.TestName = i % 2 ? "extremes" : "gateway";
            r.MethodText = "Ping";
            r.StatusName = i % 3 ? "Host is alive" : "No answer";
            r.Reply = replies[i % 7];
            log += TextLogRecord(r);
        }
        const std::string folder = dir("tessaly_chart_data");
        WriteFileAtomic(folder + "fitted.bin", head(0, 0, 1) + log);
        // The width of this range, 2^64 - 1, does not fit a signed 64-bit number. The next file
        // has a width of zero, and the last a lowest value above its highest.
        WriteFileAtomic(folder + "whole_range.bin", head(1, INT64_MIN, INT64_MAX) + log);
        WriteFileAtomic(folder + "top_end.bin", head(0, INT64_MAX, INT64_MAX) + log);
        WriteFileAtomic(folder + "reversed.bin", head(1, INT64_MAX, INT64_MIN) + text);
    }
    {
        tessaly::TReportsList list;
        tessaly::TReportProfile p = tessaly::TReportProfile::NewProfile("Daily");
        p.ExclusionList = "gateway\nPing\n";
        p.TargetFile = "/r/daily.htm";
        list.Add(p, false);
        // A fresh profile, so the exclusions and target file set for Daily do not carry over.
        p = tessaly::TReportProfile::NewProfile("Weekly");
        p.ChartKind = 2;
        list.Add(p, false);
        list.SaveToFile(dir("tessaly_report_list") + "qlrep.lst");
    }
    {
        tessaly::TRgbImage img;
        img.Width = 40;
        img.Height = 30;
        // The count of pixels has to match Width times Height.
        for (int i = 0; i < 40 * 30; ++i) img.Pixels.push_back(i % 7 == 0 ? 0xFF0000u : (i % 3 ? 0x000080u : 0xFFFF00u));
        tessaly::TGif gif;
        gif.AddBitmap(img);
        gif.Images[0].Interlace = false;
        // The same object is saved three times and grows in between, so the order of the steps
        // decides what each file holds.
        gif.SaveToFile(dir("tessaly_gif") + "chart.gif");
        gif.AddBitmap(img);  // a second image with a local table
        gif.Images[1].Interlace = true;
        tessaly::TGifExtension comment;
        // 0xFE is the label of a comment extension in the GIF format.
        comment.Label = 0xFE;
        comment.SubBlocks = {"made by the seed writer"};
        gif.Images[1].Extensions.push_back(comment);
        gif.SaveToFile(dir("tessaly_gif") + "two_images.gif");
        gif.Images[0].LZWSize = 0;  // the uncompressed form
        gif.SaveToFile(dir("tessaly_gif") + "uncompressed.gif");
    }
    return 0;
}
