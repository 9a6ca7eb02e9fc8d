#pragma once

#include "cli/CliContext.h"

int cmdInit(CliContext &ctx);
int cmdLogs(CliContext &ctx);
int cmdList(CliContext &ctx);
int cmdImport(CliContext &ctx);
int cmdExport(CliContext &ctx);
int cmdParse(CliContext &ctx);
int cmdMerge(CliContext &ctx);
int cmdUpdateCountry(CliContext &ctx);
int cmdLookup(CliContext &ctx);
