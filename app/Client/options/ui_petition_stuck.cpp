/*
 * Packs the typed subject and description into one packet with an empty names field, then reports
 * success without awaiting a reply.
 */
#include "app/Client/options/ui_petition_stuck.h"

#include "app/Client/options/option_services.h"
#include "app/Packets/pkmanufacture.h"

bool PetitionStuckEntryInterface::Submit() {
  std::string subject, text;
  Get_Subject_And_Text(subject, text);
  PetitionStuckPacketClass message(Services->Get_Second_Object_ID(), Get_Category(), subject.c_str(), text.c_str(), "");
  Services->Send_Packet(&message);
  return true;
}
