#pragma once
// The network group's pages, one function per method, and what several of them share: port buttons,
// typed access to the page's controls and the copy of the page's record into its typed structure for
// the sub-dialogs that edit one.
#include <QString>
#include <string>

#include "core/model/test_record_fields.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/test_page_binder.h"

namespace nv::dialogs {

TPageDesc PingPage();
TPageDesc TcpPage();
TPageDesc TracePage();
TPageDesc UdpPage();
TPageDesc NtpPage();
TPageDesc RadiusPage();
TPageDesc SnmpPage();
TPageDesc DnsPage();
TPageDesc UrlPage();
TPageDesc HttpPage();


// The control of that name on the page as its class; nullptr when the page has none of that class.
template <class W>
W* PageControl(const TPageBinder& b, const char* name) {
    return qobject_cast<W*>(b.Control(name));
}


// The page's record as its typed structure, and back (R must be the record type of the view).
template <class R>
R TypedRecord(const TRecordView& view) {
    R rec{};
    TRecordView to(view.Desc(), &rec);
    CopyRecordFields(view, to);
    return rec;
}
template <class R>
void StoreTypedRecord(R& rec, TRecordView& view) {
    const TRecordView from(view.Desc(), &rec);
    CopyRecordFields(from, view);
}

}  // namespace nv::dialogs
