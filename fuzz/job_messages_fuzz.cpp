// Fuzz entry for the job board's messages: the input is a run of messages, each a kind byte (job list,
// description, delete, accept reply), a length byte and that many payload bytes, read as the session
// reads them and handed to an open board, with a command between them. Every job id is listed at most
// once, the shown jobs are those of the chosen category, and the selection names a shown job or none.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the libraries app_client_social and app_packets. The tests
// compile this file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Job_Messages.

#include <memory>
#include <set>
#include <vector>

#include "app/Client/social/ui_jobs.h"
#include "app/Packets/pkjobemote.h"
#include "fuzz/group_fuzz_link.h"

namespace {

template <class P>
std::unique_ptr<P> Read(const std::vector<uint8_t>& payload) {
  PacketHeaderStruct header;
  header.Type = P::TYPE;
  header.Size = uint16_t(payload.size() + PACKET_HEADER_SIZE);
  RawPacketClass raw(header, payload.data(), int(payload.size()));
  return std::make_unique<P>(raw);
}

}  // namespace

extern "C" int Tess_Fuzz_Job_Messages(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  FuzzBytes in{data, size};
  auto* link = new FuzzGroupLink;
  auto* board = new JobBoardInterface(nullptr, std::unique_ptr<GroupSessionLink>(link));
  board->Activate();
  for (int step = 0; step < 128 && in.More(); ++step) {
    const uint8_t kind = in.Byte() % 4;
    std::vector<uint8_t> payload(in.Byte());
    for (uint8_t& b : payload) b = in.Byte();
    switch (kind) {
      case 0: board->Add_Jobs(*Read<JobListPacketClass>(payload)); break;
      case 1: board->Show_Description(*Read<JobDescriptionPacketClass>(payload)); break;
      case 2: board->Remove_Job(Read<JobDeletePacketClass>(payload)->JobID); break;
      default: board->Accept_Reply(*Read<JobAcceptReplyPacketClass>(payload)); break;
    }
    link->Seconds = float(in.Byte()) * 0.1f;
    board->Update();
    board->Handle_Command(3 + in.Byte() % 20);
    std::set<int32_t> ids;
    for (const JobRecord& job : board->Get_Jobs()) ids.insert(job.JobID);
    if (ids.size() != board->Get_Jobs().size()) __builtin_trap();
    for (const JobRecord& job : board->Get_Shown())
      if (job.Category != board->Get_Category()) __builtin_trap();
    if (board->Get_Selection() >= int(board->Get_Shown().size()) || board->Get_Selection() < -1) __builtin_trap();
    if (board->Get_State() != JobBoardInterface::UI_OPEN) board->Activate();
  }
  board->Deactivate();
  board->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Job_Messages(data, size); }
#endif
