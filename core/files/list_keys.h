#pragma once
// The XOR key string of each list file. Every program and tool that reads or writes one of these files
// uses exactly these texts, so the files move between installations. schedule.lst has no key.
namespace nv {

inline constexpr char kTestListFileKey[] = "ALgbVivHN8amEpLAErXIDljqhbnKyUEGZXWQs65m3hngapyNcJnEGyqP5";
inline constexpr char kAgentsListKey[] = "GItZ10fVgDt5fmYJnqV7t0HF8fjPhD2U2Nad5ndyuWCye76rLlqzCfX79";
inline constexpr char kHolidaysListKey[] = "41okS11cGm4IDhTaDDyu7N9AOeyuRVLSo9PUiwzyG2CwnyzN7KvYE3ONT144T92gY9TBn";
inline constexpr char kUdvListKey[] =
    "Ys8EquslnKmpd4k3wo0i6V5duu1W9N7aUBoGsLoc8seGik7vwJFeM7eGy54qAl2itHQOCeO2OKYMVcIAOIzZJ3";
inline constexpr char kProxiesListKey[] = "pvdoZJRDDKtDVOhzCwMdCH4SM8F4WyUfjbbyy8rKCBx6397iLVqDGVBYzc";
inline constexpr char kUsersListKey[] = "j1ex1n46gGOewQN2jV9HIjL7FdA53Vsyh1a0qjPVMXqyEsVwb0bx7cVkX";
inline constexpr char kMailsListKey[] = "K4Kag8yTApVega1mTbAjBRxRbUjnpA2GQVsDRkl0otxMNvGt5gmUPWokz";
inline constexpr char kPalettesListKey[] = "Von1RUo1xnSRnozSkZ3AUQihZWabBGSKJS5vvQkM7KA7kK169YCAZfyCQ";
inline constexpr char kReportsListKey[] = "clEq2cG2jgX9CAUxfeuJsIkkWmk0xWuzHtFNSEDEOlc9HnzXBJWIPyxVQr";
inline constexpr char kActionsListKey[] = "E21lmgvSaKKaqi1Ub64kQU5HhJOpMJ6EHy7MTIVEwsXu7jMLD5Wh9ruv1";
inline constexpr char kCustomMenuListKey[] = "w3P6RvZF9LIjNeHSmZGVbsHXEcSd0cZzfvRv36qzqbh03mQZutakvgaFA0R7";
inline constexpr char kQuickReportListKey[] = "7xhpRUewsvZcRbYm1OEPE77vTaT460d9kHaAbkwpC2khgPHNaUgroPuUpW";

}  // namespace nv
