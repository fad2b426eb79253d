// Numbers of the table messages that code generation reports.
#pragma once

enum KCodegenMessage : int {
    MessageSeveralStartPoints = 70,
    MessageNoStartPoint = 71,
};
