// dbftool index: a table's index files on the command line: list their tags, print a tag's
// keys, check every tag against the table, make tags and NDX files, rebuild them. Commands that
// write take the table exclusively, as the engine demands for making and rebuilding indexes; a
// rebuild gives a production index made for another language the table's.
#include <cstring>
#include <iostream>

#include "engine/dbf_idxtree.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/index.h"

namespace {

struct TIndexCommand {
  TTableOptions Table;
  std::vector<std::string> NdxFiles;
  std::string Tag;
  std::string Expression;
  bool Unique = false;
  bool Distinct = false;
  bool Descending = false;
};

void AddNdxFiles(CLI::App& command, TIndexCommand& options, const char* help) {
  command.add_option("--ndx", options.NdxFiles, help);
}

const char* KeyTypeName(char type) {
  switch (type) {
    case 'C': return "C";
    case 'D': return "D";
    default: return "N";
  }
}

void ListTags(const TIndexCommand& options) {
  TOpenTable table(options.Table, false);
  TTableIndexes indexes(table, options.NdxFiles, false);
  TJson tags = TJson::array();
  for (TIndexFile* file : indexes.Files()) {
    for (int i = 0; i < file->TagCount(); ++i) {
      const TIndexTag& tag = file->Tag(i);
      tags.push_back({{"file", IndexFileLabel(*file)},
                      {"kind", IndexKindName(file->Kind())},
                      {"tag", TagLabel(*file, tag)},
                      {"expression", CodePageToUtf8(tag.Expression, table.TextCodePage())},
                      {"key_type", KeyTypeName(tag.KeyType)},
                      {"key_length", tag.Geometry.KeyLength},
                      {"unique", tag.Unique == TIndexUniqueKind::Unique},
                      {"distinct", tag.Unique == TIndexUniqueKind::Distinct},
                      {"descending", tag.Order.Descending}});
    }
  }
  std::cout << tags.dump(2, ' ', false) << '\n';
}

// --tag or --ndx, one of them.
void RequireTagOrNdx(const TIndexCommand& options) {
  if (options.Tag.empty() == options.NdxFiles.empty()) throw EToolError("Name either --tag or --ndx.");
}

// The file of the tag named by --tag or --ndx, with that tag selected.
TIndexFile& ChosenTag(const TTableIndexes& indexes, const TIndexCommand& options) {
  RequireTagOrNdx(options);
  return options.NdxFiles.empty() ? indexes.TagFile(options.Tag) : indexes.Ndx(options.NdxFiles.front());
}

void PrintKeys(const TIndexCommand& options) {
  TOpenTable table(options.Table, false);
  TTableIndexes indexes(table, options.NdxFiles, false);
  TIndexFile& file = ChosenTag(indexes, options);
  const TIndexTag& tag = file.Tag(file.SelectedTag());
  // A line an entry, written as the walk goes: a tag of a large table is not held in memory.
  TTagTree tree(file, tag);
  tree.First();
  std::string out = "[";
  const char* separator = "\n";
  while (tree.Next()) {
    const TJson entry = {{"recno", tree.RecNo()}, {"key", KeyJson(tag, tree.Key(), table.TextCodePage())}};
    out += separator + entry.dump(-1, ' ', false);
    separator = ",\n";
    if (out.size() > 1 << 16) {
      std::cout << out;
      out.clear();
    }
  }
  std::cout << out << (std::strcmp(separator, "\n") == 0 ? "]\n" : "\n]\n");
}

void Check(const TIndexCommand& options) {
  TOpenTable table(options.Table, false);
  TTableIndexes indexes(table, options.NdxFiles, false);
  const TJson report = CheckIndexes(table, indexes);
  std::cout << report.dump(2, ' ', false) << '\n';
  if (!report["ok"].get<bool>()) throw CLI::RuntimeError(1);
}

// Adds a tag with every record's key. When the tag cannot be made or filled (a distinct tag
// meets a key twice), the file's header goes back to what it was before the tag: the pages
// taken for it stay unused, and no tag points at them.
void CreateAndFill(TIndexFile& file, const std::string& expression, const std::string& name, TIndexOptions flags) {
  const std::vector<uint8_t> before(file.Header(), file.Header() + file.HeaderSize());
  try {
    file.CreateTag(expression, name, flags);
    file.RebuildTag(file.SelectedTag());
  } catch (...) {
    if (IsMdx(file.Kind())) {
      std::memcpy(file.Header(), before.data(), before.size());
      file.MarkHeaderModified();
      file.SaveHeader();
      file.CloseIndex();
      file.OpenIndex();
    }
    throw;
  }
}

void Create(const TIndexCommand& options) {
  RequireTagOrNdx(options);
  TOpenTable table(options.Table, true, true);
  const std::string expression = Utf8ToCodePage(options.Expression, table.TextCodePage());
  TIndexOptions flags = 0;
  if (options.Unique) flags |= ixUnique;
  if (options.Distinct) flags |= ixPrimary;
  if (options.Descending) flags |= ixDescending;
  if (!options.NdxFiles.empty()) {
    TTableIndexes indexes(table, {}, true);
    TIndexFile& file = indexes.CreateFile(options.NdxFiles.front());
    CreateAndFill(file, expression, {}, flags);
    indexes.Commit();
    return;
  }
  TTableIndexes indexes(table, {}, true);
  TIndexFile& file = indexes.Production() ? *indexes.Production() : indexes.CreateFile();
  const std::string name = Utf8ToCodePage(options.Tag, table.TextCodePage());
  if (file.FindTag(name) >= 0) throw EToolError(Format("The index already has a tag \"%s\".", options.Tag));
  CreateAndFill(file, expression, name, flags);
  indexes.Commit();
}

// A production index made for another language is rebuilt whole by the open, in the table's
// order and with its language.
void Rebuild(TIndexCommand options) {
  options.Table.LocaleMismatch = "rebuild";
  TOpenTable table(options.Table, true, true);
  TTableIndexes indexes(table, options.NdxFiles, true);
  if (!options.Tag.empty()) {
    TIndexFile& file = indexes.TagFile(options.Tag);
    file.RebuildTag(file.SelectedTag());
  }
  for (const std::string& ndx : options.NdxFiles) indexes.Ndx(ndx).RebuildTag(0);
  if (!options.Tag.empty() || !options.NdxFiles.empty()) return;
  if (!indexes.Production()) throw EToolError("The table has no production index.");
  if (table.LocaleMismatch()) return;
  for (int i = 0; i < indexes.Production()->TagCount(); ++i) indexes.Production()->RebuildTag(i);
}

}  // namespace

void AddIndexCommand(CLI::App& app) {
  CLI::App* index = app.add_subcommand("index", "the table's index files (production MDX and NDX files)");
  index->require_subcommand(1);

  auto list = std::make_shared<TIndexCommand>();
  CLI::App* listCommand = index->add_subcommand("list", "print the tags of the index files as JSON");
  AddTableOptions(*listCommand, list->Table);
  AddNdxFiles(*listCommand, *list, "an NDX file of the table, besides its production MDX");
  listCommand->callback([list] { ListTags(*list); });

  auto keys = std::make_shared<TIndexCommand>();
  CLI::App* keysCommand = index->add_subcommand("keys", "print a tag's entries in index order as JSON");
  AddTableOptions(*keysCommand, keys->Table);
  CLI::Option* keysTag = keysCommand->add_option("--tag", keys->Tag, "a tag of the production MDX");
  CLI::Option* keysNdx = keysCommand->add_option("--ndx", keys->NdxFiles, "an NDX file")->expected(1);
  keysTag->excludes(keysNdx);
  keysCommand->callback([keys] { PrintKeys(*keys); });

  auto check = std::make_shared<TIndexCommand>();
  CLI::App* checkCommand =
      index->add_subcommand("check", "check every tag against the table; exit code 1 at the first problem");
  AddTableOptions(*checkCommand, check->Table);
  AddNdxFiles(*checkCommand, *check, "an NDX file of the table, besides its production MDX");
  checkCommand->callback([check] { Check(*check); });

  auto create = std::make_shared<TIndexCommand>();
  CLI::App* createCommand =
      index->add_subcommand("create", "add a tag to the production MDX (made when missing), or make an NDX file");
  AddTableOptions(*createCommand, create->Table);
  CLI::Option* createTag = createCommand->add_option("--tag", create->Tag, "name of the new MDX tag");
  CLI::Option* createNdx = createCommand->add_option("--ndx", create->NdxFiles, "the NDX file to make")->expected(1);
  createCommand->add_option("--expr", create->Expression, "the key expression, e.g. \"UPPER(NAME)\"")->required();
  createCommand->add_flag("--unique", create->Unique, "only the first record of each key is in the index");
  CLI::Option* distinct =
      createCommand->add_flag("--distinct", create->Distinct, "a record whose key is present is refused");
  CLI::Option* descending = createCommand->add_flag("--descending", create->Descending, "keys from high to low");
  createTag->excludes(createNdx);
  distinct->excludes("--unique")->excludes(createNdx);
  AddLocaleMismatchOption(*createCommand, create->Table.LocaleMismatch);
  descending->excludes(createNdx);
  AddRepairOption(*createCommand, create->Table.Repair);
  createCommand->callback([create] { Create(*create); });

  auto rebuild = std::make_shared<TIndexCommand>();
  CLI::App* rebuildCommand = index->add_subcommand(
      "rebuild", "rebuild tags from the table: every tag of the production MDX, or those named");
  AddTableOptions(*rebuildCommand, rebuild->Table);
  rebuildCommand->add_option("--tag", rebuild->Tag, "only this tag of the production MDX");
  AddNdxFiles(*rebuildCommand, *rebuild, "an NDX file to rebuild");
  AddRepairOption(*rebuildCommand, rebuild->Table.Repair);
  rebuildCommand->callback([rebuild] { Rebuild(*rebuild); });
}
