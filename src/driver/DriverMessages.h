// Numbers of the table messages that the command line prints.
#pragma once

enum KDriverMessage : int {
    MessageBanner = 0,
    MessageUsage = 1,
    MessageIncompleteParameter = 2,
    MessageUnknownParameter = 3,
    MessageFrameworkIsAutomatic = 4,
    MessageOneImageOnly = 5,
    MessageSourcesAndImage = 6,
    MessageInternalCompilerError = 9,
    MessageFileNotFound = 12,
    MessageUnhandledInternalError = 15,
    MessageUnhandledUnknownError = 16,
    MessageRunTime = 77,
    MessageInvalidParameter = 83,
};
