#pragma once
// The chat service's shared numberings, the same for the client and the server: the kinds of the chat
// events (what a chat event message carries) and the chat error codes (what a chat error message
// carries) with the errors' texts.

#include <cstdint>

// ---- Chat events (the kind a chat event message carries, as sent) ----
enum ChatEventKind : int32_t {
  CHAT_EVENT_INVALID = 0,
  CHAT_EVENT_LOGIN = 1,
  CHAT_EVENT_LOGOUT = 2,
  CHAT_EVENT_SAY_CHANNEL = 3,
  CHAT_EVENT_SAY_PERSON = 4,
  CHAT_EVENT_SAY_LOCAL = 5,
  CHAT_EVENT_SAY_ALL = 6,
  CHAT_EVENT_ENTER_CHANNEL = 7,
  CHAT_EVENT_EXIT_CHANNEL = 8,
  CHAT_EVENT_INSERT_CHANNEL = 9,
  CHAT_EVENT_REMOVE_CHANNEL = 10,
  CHAT_EVENT_REMOVE_CHANNEL_BY_PERSON = 11,
  CHAT_EVENT_INVITE = 12,
  CHAT_EVENT_UNINVITE = 13,
  CHAT_EVENT_GAG = 14,
  CHAT_EVENT_UNGAG = 15,
  CHAT_EVENT_BAN = 16,
  CHAT_EVENT_UNBAN = 17,
  CHAT_EVENT_KICK = 18,
  CHAT_EVENT_IGNORE = 19,
  CHAT_EVENT_UNIGNORE = 20,
  CHAT_EVENT_FRIEND = 21,
  CHAT_EVENT_UNFRIEND = 22,
  CHAT_EVENT_INSERT_OWNER = 23,
  CHAT_EVENT_REMOVE_OWNER = 24,
  CHAT_EVENT_SET_RESTRICTION_ON = 25,
  CHAT_EVENT_SET_RESTRICTION_OFF = 26,
};
constexpr int32_t CHAT_EVENT_COUNT = 27;

// ---- Chat errors (0 to 17) ----
constexpr int32_t CHAT_ERROR_COUNT = 18;
// The error's text; an unknown error gives "bad chat error" after a report.
char* Get_Chat_Error_Text(char* buffer, int size, int32_t error);
