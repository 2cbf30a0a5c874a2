// Precompiled for test programs that drive windows with Qt Test.
#pragma once
#ifdef __cplusplus
#include <QTest>
#endif
