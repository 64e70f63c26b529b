// sectorix read: the disk in a drive into an image file.
#include <memory>

#include "cli/sectorix/transfer.h"

namespace sx::cli {
namespace {

Runner Define(CLI::App& app, Setup& setup) {
  auto args = std::make_shared<TransferArgs>();
  AddTransferOptions(app, *args, setup,
                     "the image file to make (an existing one is replaced only by a whole image; "
                     "what a read that does not complete got goes beside it)");
  CLI::Option* skip = app.add_flag("--skip-bad", args->skipBad,
                                   "read unreadable sectors one by one and go on");
  app.add_flag("--no-clobber", args->noClobber, "refuse to replace an existing FILE");
  app.add_flag("--mark-bad", args->markBad, "store unreadable sectors as 0xFF bytes")->needs(skip);
  return [args](Env& env) { return RunTransfer(env, *args, formats::Operation::Read); };
}

}  // namespace

const Command kReadCommand{"read", "read the disk in a drive into an image file",
                           "sectorix read A: disk.dsk", false, Define};

}  // namespace sx::cli
