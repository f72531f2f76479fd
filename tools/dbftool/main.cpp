// dbftool: the program's entry; a registry of the commands, one line each.
#include <string>

#include "lb_version.h"
#include "tools/dbftool/dbftool.h"

int main(int argc, char** argv) {
  CLI::App app{"dbftool: read and edit dBase tables through the list editor's engine"};
  // The version text is the program name followed by LbVersion.
  app.set_version_flag("--version", std::string("dbftool ") + LbVersion);
  // Exactly one command must be named per run; CLI11 rejects a call with none or with several.
  app.require_subcommand(1);
  AddWaitOption(app);
  AddInfoCommand(app);
  AddDumpCommand(app);
  AddFindCommand(app);
  AddAppendCommand(app);
  AddSetCommand(app);
  AddDeleteCommand(app);
  AddIranSystemCommand(app);
  AddCreateCommand(app);
  AddPackCommand(app);
  AddEvalCommand(app);
  AddListCommand(app);
#ifdef DBFTOOL_LIST_PDF
  // The pdf command hangs under list, so it has to be added after AddListCommand, whose subcommand
  // get_subcommand finds by the name "list".
  AddListPdfCommand(*app.get_subcommand("list"));
#endif
  AddIndexCommand(app);
  return RunTool(app, argc, argv);
}
