#pragma once
// The names at the root of a file dialog's list once the list has settled: the dialog reads its folder in
// the background, so the names are taken once they have stayed the same for `stable` looks in a row (at
// most `rounds` looks). wait(ms) lets the event loop run between looks.
#include <QAbstractItemView>
#include <QStringList>

namespace nvtest {

template <class Wait>
QStringList SettledNames(QAbstractItemView* view, Wait wait, int stable = 5, int rounds = 200) {
    QStringList names;
    for (int same = 0, round = 0; same < stable && round < rounds; ++round) {
        wait(20);
        QStringList now;
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            now << view->model()->index(r, 0, view->rootIndex()).data().toString();
        now.sort();
        same = now == names && !now.isEmpty() ? same + 1 : 0;
        names = now;
    }
    return names;
}

}  // namespace nvtest
