// The fixed texts of the notices, each written here once and referred to
// everywhere else: by the loader, the walk and the backends that raise
// them, by kelvaronctl, and by the tests that hold the documentation to
// them. Users and their scripts match them letter for letter, so they never
// change; the two texts of a single-select list are spelled "eror".
#ifndef KELVARON_NOTICE_NOTICE_TEXTS_H_
#define KELVARON_NOTICE_NOTICE_TEXTS_H_

// The settings file cannot be opened or not a byte of it read.
inline constexpr const char* NOTICE_FOPEN = "fopen error";
// The file ends after a name line, breaks off, or an entry is left out.
inline constexpr const char* NOTICE_FILE_NOT_CORRECT = "file is not correct";
// No mixer device: no sound server or card answers.
inline constexpr const char* NOTICE_NO_DEVICE = "mixerGetNumDevs error";
inline constexpr const char* NOTICE_OPEN = "mixerOpen error";
inline constexpr const char* NOTICE_DESCRIBE = "mixerGetDevCaps error";
inline constexpr const char* NOTICE_LINE_INFO = "mixerGetLineInfo error";
inline constexpr const char* NOTICE_LINE_CONTROLS =
    "mixerGetLineControls error";
inline constexpr const char* NOTICE_READ = "mixerGetControlDetails error";
inline constexpr const char* NOTICE_WRITE = "mixerSetControlDetails error";
inline constexpr const char* NOTICE_READ_SINGLE_SELECT =
    "mixerGetControlDetails eror";
inline constexpr const char* NOTICE_WRITE_SINGLE_SELECT =
    "mixerSetControlDetails eror";
inline constexpr const char* NOTICE_CLOSE = "mixerClose error";

// Every text a notice can have, in the order the documentation lists them.
inline constexpr const char* NOTICE_TEXTS[] = {
    NOTICE_FOPEN,
    NOTICE_FILE_NOT_CORRECT,
    NOTICE_NO_DEVICE,
    NOTICE_OPEN,
    NOTICE_DESCRIBE,
    NOTICE_LINE_INFO,
    NOTICE_LINE_CONTROLS,
    NOTICE_READ,
    NOTICE_WRITE,
    NOTICE_READ_SINGLE_SELECT,
    NOTICE_WRITE_SINGLE_SELECT,
    NOTICE_CLOSE,
};

#endif  // KELVARON_NOTICE_NOTICE_TEXTS_H_
