// Numbers of the table messages that the writers of output files report.
#pragma once

enum KOutputMessage : int {
    MessageCannotCreateFile = 59,
    MessageCannotWriteFile = 60,
};
