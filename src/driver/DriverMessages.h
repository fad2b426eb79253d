// Numbers of the table messages that the command line and the compile pipeline print.
#pragma once

enum KDriverMessage : int {
    MessageBanner = 0,
    MessageUsage = 1,
    MessageIncompleteParameter = 2,
    MessageUnknownParameter = 3,
    MessageFrameworkIsAutomatic = 4,
    MessageOneImageOnly = 5,
    MessageSourcesAndImage = 6,
    MessageErrorPrefix = 7,
    MessageInfoPrefix = 8,
    MessageInternalCompilerError = 9,
    MessageUnknownCompilerError = 10,
    MessageCompileTime = 11,
    MessageFileNotFound = 12,
    MessageUnhandledInternalError = 15,
    MessageUnhandledUnknownError = 16,
    MessageCannotDeleteFile = 58,
    MessageRunTime = 77,
    MessageInvalidParameter = 83,
};
