// Loss lines for tests: a fresh start for each case.
#ifndef PORTVANE_CORE_TEST_LOSSLINES_H
#define PORTVANE_CORE_TEST_LOSSLINES_H

#include <QCoreApplication>

#include "lossline.h"

// Every loss line made so far is forgotten, so that a test's lines are
// neither held by nor counted with an earlier test's, whatever clock that
// one read (the monotonic one may be far ahead of a test's own).
inline void ForgetLossLines()
{
    qDeleteAll(QCoreApplication::instance()->findChildren<LossLine*>(QString(), Qt::FindDirectChildrenOnly));
}

#endif
