/*
 * One entry point per command. Each takes the parsed context and returns the exit code; main picks
 * one by name.
 */
#pragma once

#include "cli/CliContext.h"

int cmdInit(CliContext &ctx);
int cmdLogs(CliContext &ctx);
int cmdList(CliContext &ctx);
int cmdImport(CliContext &ctx);
int cmdExport(CliContext &ctx);
int cmdParse(CliContext &ctx);
int cmdTemplates(CliContext &ctx);
int cmdMark(CliContext &ctx);
int cmdPrintCards(CliContext &ctx);
int cmdPrintLabels(CliContext &ctx);
int cmdMerge(CliContext &ctx);
int cmdUpdateCountry(CliContext &ctx);
int cmdLookup(CliContext &ctx);
