// sectorix-drive new: a freshly formatted raw image, in no drive.
#include <filesystem>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

int New(Context& c) {
  auto p = c.Parse({"format"}, {"force"});
  if (!p) return kExitUsage;
  if (p->positional.size() != 1) return c.Usage("new takes one file");
  const std::string file = p->positional[0];
  auto formatText = p->Get("format");
  if (!formatText) return c.Usage("new needs --format ID");
  const PhysicalFormat* f = nullptr;
  if (int r = c.FormatArg(*formatText, f); r != kExitOk) return r;
  std::error_code ec;
  if (fs::exists(file, ec) && !p->Get("force"))
    return c.Fail(file + " exists; use --force to replace it");
  const std::vector<std::uint8_t> raw = RawFromMedium(FormattedMedium(*f), *f);
  std::string error;
  if (!WriteFileAtomically(file, raw.data(), raw.size(), &error)) return c.Fail(error);
  c.out << file << ": formatted as " << HexText(f->id) << " (" << ShapeText(*f) << ")\n";
  return kExitOk;
}

}  // namespace

const Verb kNew{
    "new",
    "  new FILE --format ID [--force]      write FILE as a freshly formatted raw image of format "
    "ID\n",
    New};

}  // namespace sx::cli::drive
