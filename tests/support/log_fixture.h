#pragma once
// A fixture for the log writers: a fresh program folder, a fixed clock, fixed date and time formats, a
// log palette in the palettes list whose every colour names its entry, the status bar captured, and
// settings the test adjusts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "engine/logging/log_odbc.h"
#include "core/lists/palette_list.h"
#include "engine/logging/logging.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedFormats_ = *nv::FormatSettings();
        nv::TFormatSettings fs = savedFormats_;
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.DateSeparator = '/';
        fs.LongTimeFormat = "hh:nn:ss";
        fs.TimeSeparator = ':';
        nv::SetFormatSettings(fs);
        nv::SetClock(&clock);
        // The log palette, id 7: entry n has text colour #nn1122, background #nnBBCC.
        savedPalettes_ = nv::PalettesList;
        palettes.EnsureDefaultPalette();
        nv::TPaletteRec named;
        named.Name = "log colours";
        named.ID = 7;
        for (int n = 0; n < nv::kPaletteElements; ++n)
            named.Colors[size_t(n)] = {nv::TColor(0x221100 | n), nv::TColor(0xCCBB00 | n)};
        palettes.Add(named, true);
        nv::PalettesList = &palettes;
        settings.Interface.DefaultLogPaletteID = 7;
        nv::SetLogStatusHandler([this](const std::string& text) { statusBar.push_back(text); });
        nv::ResetODBCLogErrors();
        settings.Norvan.LogFileName = home.File("common.txt");
        settings.Logging.odbcLogSQLQuery =
            "insert into nvlog (time, testname, status, reply) values ('%DateTime%', '%TestName%', '%Status%', "
            "'%Reply%')";
        Publish();
    }
    void TearDown() override {
        nv::OnNewCommonLog = nullptr;
        nv::SetLogStatusHandler(nullptr);
        nv::PalettesList = savedPalettes_;
        nv::ResetODBCLogErrors();
        nv::SetClock(nullptr);
        nv::SetFormatSettings(savedFormats_);
        nv::PublishSettings(nv::TSettings());
    }

    void Publish() { nv::PublishSettings(settings); }
    // What the program's event loop does between two passes: the writers' locks go, so the next record
    // looks at the log's name again (and finds a file another program renamed, removed or replaced).
    static void EventLoopTurn() { nv::ReleaseLogLocks(); }
    static std::string Read(const std::string& path) { return nv::ReadWholeFile(path); }
    void Tick(int seconds) { clock.Set(clock.Now() + seconds / 86400.0); }

    // A ping test with a result.
    static void SetResult(nv::TCustomTest& t, const std::string& title, uint8_t status, const std::string& reply) {
        t.Title = title;
        t.Status = status;
        t.Reply = reply;
    }

    TempHome home;
    nv::FixedClock clock{nv::EncodeDate(2026, 3, 15) + nv::EncodeTime(14, 5, 9)};
    nv::TSettings settings;
    std::vector<std::string> statusBar;
    nv::TPalettesList palettes;

private:
    nv::TFormatSettings savedFormats_;
    nv::TPalettesList* savedPalettes_ = nullptr;
};

}  // namespace nvtest
