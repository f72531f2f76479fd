// dbftool iransystem decode / encode: the Persian text codec of the list tables on the command
// line, for one value given as an argument or for one value per line of standard input.
#include <iostream>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TCodecOptions {
  std::string Value;
  bool Given = false;
  bool Hex = false;  // decode: print the Windows-1256 display bytes in hex
};

using TConversion = std::function<std::string(const std::string& value)>;

// Stored bytes (hex) to display text.
std::string Decode(const std::string& hex, bool displayHex) {
  const std::string display = IranSystemToDisplay(FromHex(hex));
  return displayHex ? ToHex(display) : Win1256ToUtf8(display);
}

// Display text (UTF-8) to stored bytes (hex).
std::string Encode(const std::string& text) {
  try {
    return ToHex(DisplayToIranSystem(Utf8ToWin1256(text)));
  } catch (const EWin1256Error& error) {
    throw EToolError(error.what());
  }
}

// One value from the argument, or one per line of standard input with one answer line each. A
// line that cannot be converted answers an empty line and is reported; the run then fails.
void Run(const TCodecOptions& options, const TConversion& convert) {
  if (options.Given) {
    std::cout << convert(options.Value) << '\n';
    return;
  }
  std::string line;
  int lineNo = 0, failed = 0;
  while (std::getline(std::cin, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      std::cout << convert(line) << '\n';
    } catch (const EToolError& error) {
      ++failed;
      std::cout << '\n';
      std::cout.flush();
      std::cerr << "dbftool: line " << lineNo << ": " << error.what() << '\n';
    }
  }
  if (failed > 0)
    throw EToolError(Format("%d of %d lines could not be converted.", failed, lineNo));
}

CLI::App* AddConversion(CLI::App& parent, const char* name, const char* description,
                        const char* valueHelp, std::shared_ptr<TCodecOptions> options) {
  CLI::App* command = parent.add_subcommand(name, description);
  command->add_option("VALUE", options->Value, valueHelp)
      ->each([options](const std::string&) { options->Given = true; });
  return command;
}

}  // namespace

void AddIranSystemCommand(CLI::App& app) {
  CLI::App* codec = app.add_subcommand("iransystem", "convert Iran System text of list tables");
  codec->require_subcommand(1);

  auto decode = std::make_shared<TCodecOptions>();
  CLI::App* decodeCommand =
      AddConversion(*codec, "decode", "stored Iran System bytes to display text (UTF-8)",
                    "stored bytes in hex; without it, one value per line of standard input",
                    decode);
  decodeCommand->add_flag("--hex", decode->Hex, "print the Windows-1256 display bytes in hex");
  decodeCommand->callback([decode] {
    Run(*decode, [decode](const std::string& hex) { return Decode(hex, decode->Hex); });
  });

  auto encode = std::make_shared<TCodecOptions>();
  AddConversion(*codec, "encode", "display text (UTF-8) to stored Iran System bytes in hex",
                "display text; without it, one value per line of standard input", encode)
      ->callback([encode] { Run(*encode, Encode); });
}
