// sectorix write: an image file onto the disk in a drive.
#include <memory>

#include "cli/sectorix/transfer.h"

namespace sx::cli {
namespace {

Runner Define(CLI::App& app, Setup& setup) {
  auto args = std::make_shared<TransferArgs>();
  AddTransferOptions(app, *args, setup, "the image file to write onto the disk");
  return [args](Env& env) { return RunTransfer(env, *args, formats::Operation::Write); };
}

}  // namespace

const Command kWriteCommand{"write", "write an image file onto the (formatted) disk in a drive",
                            "sectorix write A: disk.dsk", false, Define};

}  // namespace sx::cli
