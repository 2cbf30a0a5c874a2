// Precompiled for the GoogleTest programs and the tests' support library.
#pragma once
#ifdef __cplusplus
#include <gtest/gtest.h>
#endif
