// Many writers on one table: N processes share an indexed table with memos for a while,
// appending, editing, deleting and reading at random; process 0 also asks for exclusive access
// now and then and packs. While it wants to pack, the others stay out of the table (they would
// otherwise almost never all be out at once), so that every run packs; a run of a minute or
// more that packed none is a fault. Every record carries its writer, its writer's sequence number, an
// edit version, an amount and a checksum over all of it and its memo; the production index has
// a character tag over the text and a numeric tag over the amount, both changed by edits. Each
// writer journals every change the engine reported done; at the end the table must hold
// exactly what the journals say, and every index pass the index check.
//   soak_worker [--dir FOLDER] [--processes N] [--seconds S] [--seed X] [--no-pack]
// Without a folder it works in a new temporary one, removed unless a fault was found. Prints
// the operation counts and every fault found; exits 1 when there is a fault.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "engine/dbf_idxcheck.h"

namespace {

constexpr const char* kTableName = "SOAK.DBF";
// Present while the packer wants the table to itself.
constexpr const char* kPackWanted = "PACK.WANTED";
// How long the packer waits for the others to close the table.
constexpr auto kPackerPatience = std::chrono::seconds(3);
// Runs at least this long must pack.
constexpr int kSecondsThatMustPack = 60;

struct TOptions {
  std::string Dir;
  int Processes = 4;
  int Seconds = 5;
  uint32_t Seed = 1;
  bool Pack = true;
};

// What a record says about itself.
struct TRecord {
  int Writer = 0;
  int Seq = 0;
  int Version = 0;
  int64_t Cents = 0;  // the amount, in cents
  std::string Body, Note, Sum;
};

uint32_t Fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::string ChecksumOf(const TRecord& r) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X",
                Fnv1a(std::to_string(r.Writer) + "|" + std::to_string(r.Seq) + "|" +
                      std::to_string(r.Version) + "|" + std::to_string(r.Cents) + "|" + r.Body + "|" + r.Note));
  return text;
}

std::unique_ptr<TDbf> NewTable(const TOptions& options) {
  auto dbf = std::make_unique<TDbf>("Soak");
  dbf->SetTableName(options.Dir + "/" + kTableName);
  return dbf;
}

void CreateTable(const TOptions& options) {
  std::unique_ptr<TDbf> dbf = NewTable(options);
  dbf->FieldDefs().Add("WRITER", ftInteger, 0);
  dbf->FieldDefs().Add("SEQ", ftInteger, 0);
  dbf->FieldDefs().Add("VER", ftInteger, 0);
  dbf->FieldDefs().Add("BODY", ftString, 40);
  dbf->FieldDefs().Add("AMOUNT", ftFloat, 12)->Precision = 2;
  dbf->FieldDefs().Add("SUM", ftString, 8);
  dbf->FieldDefs().Add("NOTE", ftMemo, 0);
  // Tags of the production index, made with the table.
  for (const char* field : {"BODY", "AMOUNT"}) {
    TDbfIndexDef& tag = dbf->IndexDefs().Add();
    tag.SetIndexFile(field);
    tag.SetSortField(field);
  }
  dbf->CreateTableFile();
}

TRecord Current(TDbf& dbf) {
  return {dbf.FieldByName("WRITER")->AsInteger(), dbf.FieldByName("SEQ")->AsInteger(),
          dbf.FieldByName("VER")->AsInteger(),
          std::llround(dbf.FieldByName("AMOUNT")->AsFloat() * 100),
          dbf.FieldByName("BODY")->AsString(),
          dbf.FieldByName("NOTE")->AsString(),    dbf.FieldByName("SUM")->AsString()};
}

void Store(TDbf& dbf, const TRecord& r) {
  dbf.FieldByName("WRITER")->SetAsInteger(r.Writer);
  dbf.FieldByName("SEQ")->SetAsInteger(r.Seq);
  dbf.FieldByName("VER")->SetAsInteger(r.Version);
  dbf.FieldByName("AMOUNT")->SetAsFloat(static_cast<double>(r.Cents) / 100);
  dbf.FieldByName("BODY")->SetAsString(r.Body);
  dbf.FieldByName("NOTE")->SetAsString(r.Note);
  dbf.FieldByName("SUM")->SetAsString(ChecksumOf(r));
}

// ---- One writer ----

struct TCounts {
  long Appends = 0, Edits = 0, Deletes = 0, Reads = 0, Packs = 0, Refused = 0, BackedOff = 0,
       Faults = 0;
};

class TWriter {
 public:
  TWriter(const TOptions& options, int id)
      : FOptions(options), FId(id), FRandom(options.Seed * 7919u + static_cast<uint32_t>(id)),
        FJournal(options.Dir + "/writer" + std::to_string(id) + ".log") {}

  TCounts Run() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(FOptions.Seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (FId != 0 && std::filesystem::exists(FOptions.Dir + "/" + kPackWanted)) {
        ++FCounts.BackedOff;
        usleep(2000);
        continue;
      }
      std::unique_ptr<TDbf> dbf = NewTable(FOptions);
      try {
        dbf->Open();
      } catch (const Exception&) {
        ++FCounts.Refused;  // the packer holds the table alone
        usleep(2000);
        continue;
      }
      try {
        Burst(*dbf);
      } catch (const Exception& e) {
        Fault(std::string("unexpected error: ") + e.Message());
      }
      if (dbf->State() == dsEdit || dbf->State() == dsInsert) dbf->Cancel();
      dbf->Close();
      usleep(FRandom() % 3000);  // a window for the packer's exclusive access
    }
    return FCounts;
  }

 private:
  // A few operations while the table is open; record numbers hold still meanwhile, since a
  // pack needs everyone else to have closed the table.
  void Burst(TDbf& dbf) {
    MapOwnRecords(dbf);
    for (int i = 0, n = 1 + static_cast<int>(FRandom() % 20); i < n; ++i) {
      const uint32_t dice = FRandom() % 100;
      if (dice < 30)
        Append(dbf);
      else if (dice < 55)
        Edit(dbf);
      else if (dice < 65)
        Delete(dbf);
      else
        Read(dbf);
    }
    if (FId == 0 && FOptions.Pack && FRandom() % 4 == 0) Pack(dbf);
  }

  void MapOwnRecords(TDbf& dbf) {
    FOwn.clear();
    for (dbf.First(); !dbf.Eof(); dbf.Next())
      if (dbf.FieldByName("WRITER")->AsInteger() == FId)
        FOwn[dbf.FieldByName("SEQ")->AsInteger()] = dbf.PhysicalRecNo();
  }

  std::string RandomText(size_t maxLength) {
    std::string text(FRandom() % (maxLength + 1), ' ');
    for (char& c : text) c = static_cast<char>('a' + FRandom() % 26);
    return text;
  }

  // Up to a million, negative ones too.
  int64_t RandomCents() { return static_cast<int64_t>(FRandom() % 200000001) - 100000000; }

  void Append(TDbf& dbf) {
    TRecord r{FId, ++FSeq, 0, RandomCents(), RandomText(40), RandomText(FRandom() % 4 == 0 ? 2000 : 200), ""};
    dbf.Append();
    Store(dbf, r);
    dbf.Post();
    FOwn[r.Seq] = dbf.PhysicalRecNo();
    Journal("A", r.Seq, 0);
    ++FCounts.Appends;
  }

  // A random record of this writer's, placed on; 0 when it has none.
  int PickOwn(TDbf& dbf) {
    if (FOwn.empty()) return 0;
    auto it = FOwn.begin();
    std::advance(it, static_cast<long>(FRandom() % FOwn.size()));
    dbf.SetRecNo(it->second);
    if (dbf.PhysicalRecNo() != it->second) return 0;  // deleted: not shown
    return it->first;
  }

  void Edit(TDbf& dbf) {
    const int seq = PickOwn(dbf);
    if (seq == 0) return;
    dbf.Edit();
    TRecord r = Current(dbf);
    if (r.Writer != FId || r.Seq != seq) {
      dbf.Cancel();
      return Fault("record " + std::to_string(seq) + " moved");
    }
    ++r.Version;
    r.Body = RandomText(40);
    r.Cents = RandomCents();
    if (FRandom() % 2 == 0) r.Note = RandomText(FRandom() % 4 == 0 ? 2000 : 200);
    Store(dbf, r);
    dbf.Post();
    Journal("E", seq, r.Version);
    ++FCounts.Edits;
  }

  void Delete(TDbf& dbf) {
    const int seq = PickOwn(dbf);
    if (seq == 0) return;
    dbf.Delete();
    FOwn.erase(seq);
    Journal("D", seq, 0);
    ++FCounts.Deletes;
  }

  // Any writer's record: its checksum must hold, memo included.
  void Read(TDbf& dbf) {
    const int count = dbf.RecordCount();
    if (count == 0) return;
    dbf.SetRecNo(1 + static_cast<int>(FRandom() % static_cast<uint32_t>(count)));
    if (dbf.Eof()) return;
    const TRecord r = Current(dbf);
    // An appender counts its record in before it writes it: a reader between the two must pass
    // over the slot, not show it empty.
    if (r.Seq == 0) return Fault("an appended slot read before its record was written");
    if (r.Sum != ChecksumOf(r))
      Fault("checksum of writer " + std::to_string(r.Writer) + " record " + std::to_string(r.Seq));
    ++FCounts.Reads;
  }

  // Asks the others to stay out, and takes exclusive access once they all have closed the table.
  void Pack(TDbf& dbf) {
    const std::string wanted = FOptions.Dir + "/" + kPackWanted;
    std::ofstream(wanted).close();
    const auto giveUp = std::chrono::steady_clock::now() + kPackerPatience;
    dbf.RequestExclusive();
    while (!dbf.Exclusive() && std::chrono::steady_clock::now() < giveUp) {
      usleep(2000);
      dbf.RequestExclusive();
    }
    std::filesystem::remove(wanted);
    if (!dbf.Exclusive()) {
      ++FCounts.Refused;
      return;
    }
    dbf.PurgeDeleted();
    dbf.ReleaseExclusive();
    ++FCounts.Packs;
    MapOwnRecords(dbf);
  }

  void Journal(const char* what, int seq, int version) {
    FJournal << what << ' ' << seq << ' ' << version << '\n' << std::flush;
  }

  void Fault(const std::string& what) {
    ++FCounts.Faults;
    std::fprintf(stderr, "writer %d: %s\n", FId, what.c_str());
  }

  const TOptions& FOptions;
  int FId;
  std::mt19937 FRandom;
  std::ofstream FJournal;
  int FSeq = 0;
  std::map<int, int32_t> FOwn;  // sequence number -> record number, while the table is open
  TCounts FCounts;
};

// ---- The verdict ----

// What the journals promise of one record.
struct TPromise {
  bool Deleted = false;
  int Version = 0;
};

// Compares the table with the journals; prints and counts every difference.
long Verify(const TOptions& options) {
  std::map<std::pair<int, int>, TPromise> promised;
  for (int id = 0; id < options.Processes; ++id) {
    std::ifstream journal(options.Dir + "/writer" + std::to_string(id) + ".log");
    std::string what;
    int seq = 0, version = 0;
    while (journal >> what >> seq >> version) {
      TPromise& p = promised[{id, seq}];
      if (what == "E") p.Version = version;
      if (what == "D") p.Deleted = true;
    }
  }
  long faults = 0;
  auto fault = [&](const std::string& what) {
    ++faults;
    std::fprintf(stderr, "verify: %s\n", what.c_str());
  };
  std::map<std::pair<int, int>, int> seen;
  std::unique_ptr<TDbf> dbf = NewTable(options);
  dbf->SetShowDeleted(true);
  dbf->Open();
  for (dbf->First(); !dbf->Eof(); dbf->Next()) {
    const TRecord r = Current(*dbf);
    const std::string name = "writer " + std::to_string(r.Writer) + " record " + std::to_string(r.Seq);
    if (r.Sum != ChecksumOf(r)) fault("checksum of " + name);
    if (++seen[{r.Writer, r.Seq}] > 1) fault(name + " twice");
    auto it = promised.find({r.Writer, r.Seq});
    if (it == promised.end()) {
      fault(name + " was never appended");
      continue;
    }
    if (dbf->IsDeleted() != it->second.Deleted)
      fault(name + (it->second.Deleted ? " not deleted" : " deleted"));
    if (r.Version != it->second.Version)
      fault(name + " at version " + std::to_string(r.Version) + ", edited to " +
            std::to_string(it->second.Version));
  }
  if (const std::string problem = CheckOpenIndexes(*dbf->DbfFile()); !problem.empty())
    fault("index check: " + problem);
  if (dbf->DbfFile()->IndexFiles().empty()) fault("the production index is not open");
  dbf->Close();
  for (const auto& [key, promise] : promised)
    if (!promise.Deleted && seen.count(key) == 0)
      fault("writer " + std::to_string(key.first) + " record " + std::to_string(key.second) +
            " lost");
  return faults;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--no-pack") {
      options.Pack = false;
      --i;
      continue;
    }
    if (i + 1 == argc) throw std::invalid_argument("no value for " + name);
    const std::string value = argv[i + 1];
    if (name == "--dir") options.Dir = value;
    else if (name == "--processes") options.Processes = std::stoi(value);
    else if (name == "--seconds") options.Seconds = std::stoi(value);
    else if (name == "--seed") options.Seed = static_cast<uint32_t>(std::stoul(value));
    else throw std::invalid_argument("unknown option " + name);
  }
  if (options.Processes < 1 || options.Seconds < 0)
    throw std::invalid_argument(
        "usage: soak_worker [--dir FOLDER] [--processes N] [--seconds S] [--seed X] [--no-pack]");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  bool ownFolder = false;
  try {
    options = ParseOptions(argc, argv);
    if (options.Dir.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "soak.XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
      options.Dir = pattern;
      ownFolder = true;
    }
    CreateTable(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  // Each writer reports its counts through a pipe.
  std::vector<std::pair<pid_t, int>> children;
  for (int id = 0; id < options.Processes; ++id) {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const TCounts counts = TWriter(options, id).Run();
      const bool sent = write(fds[1], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
      _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    children.push_back({pid, fds[0]});
  }
  TCounts total;
  long crashed = 0;
  for (const auto& [pid, fd] : children) {
    TCounts counts;
    const bool received = read(fd, &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "writer process %d ended abnormally (status %d)\n", pid, status);
      ++crashed;
      continue;
    }
    total.Appends += counts.Appends;
    total.Edits += counts.Edits;
    total.Deletes += counts.Deletes;
    total.Reads += counts.Reads;
    total.Packs += counts.Packs;
    total.Refused += counts.Refused;
    total.BackedOff += counts.BackedOff;
    total.Faults += counts.Faults;
  }
  long faults = total.Faults + crashed;
  if (options.Pack && options.Seconds >= kSecondsThatMustPack && total.Packs == 0) {
    std::fprintf(stderr, "no pack in %d s\n", options.Seconds);
    ++faults;
  }
  try {
    faults += Verify(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verify: the table does not open: %s\n", e.what());
    ++faults;
  }
  std::printf(
      "soak: %d processes, %d s: %ld operations (%ld appends, %ld edits, %ld deletes, %ld reads, "
      "%ld packs), %ld opens or packs refused, %ld times stayed out for the packer, faults: %ld\n",
      options.Processes, options.Seconds,
      total.Appends + total.Edits + total.Deletes + total.Reads + total.Packs, total.Appends,
      total.Edits, total.Deletes, total.Reads, total.Packs, total.Refused, total.BackedOff, faults);
  if (faults == 0 && ownFolder) std::filesystem::remove_all(options.Dir);
  if (faults != 0) std::printf("the table and the journals are in %s\n", options.Dir.c_str());
  return faults == 0 ? 0 : 1;
}
