#include "report/ReportModel.h"

// The typed accessors are filled in with the .fr3 reader.
