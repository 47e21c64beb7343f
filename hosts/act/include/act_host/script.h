// The host's script: what a user of the contact manager does, one command a
// line, so that tests and demos set the host up and read it back.
//
//   contact 26="Ann Lee" 25=Acme 35=2125550100    a new contact; prints its id
//   activity ID 27="Call back" 45="Tue 10:00"       a new activity of contact ID; prints its id
//   group "Sales"                                   a new group; prints its id
//   member GROUP ID...                              contacts or activities join the group
//   set ID 26="Ann Bell" ...                        changes fields of a record
//   view contact|list|groups|tasks|email            opens a view and shows it
//   close-view list|groups|tasks|email              closes a view
//   show ID                                         the contact view shows contact ID
//   lookup all | lookup ID...                       the contacts looked up
//   select list|tasks|group-contacts|group-activities [ID...]   a list's selection
//   group-show GROUP Contacts|Activities            the group and tab the groups view shows
//   mode N                                          the contact view's mode
//   database NAME | unload | load                   the database's name; whether one is loaded
//   user TEXT                                       the user's e-mail set-up
//   run-command NAME                                the user picks the auxiliary command NAME:
//                                                   its program starts (see RunAuxCommand)
//   dump                                            everything stored, then a line "end"
//   wait, quit                                      (the program's: see main.cpp)
// A value is a word or a double-quoted text (\" \\ \r \n escapes). Every
// command answers one line: an id, "ok", or "error: " and why.
#pragma once

#include <string>
#include <vector>

#include "act_host/host.h"

namespace kt::act_host {

// The words of a command line; false when a quote is not closed.
bool SplitCommand(const std::string& line, std::vector<std::string>* words);

// Runs one command (not "wait" or "quit") and answers its output, ending in a line end.
std::string RunCommand(Host& host, const std::string& line);

// The stable text of everything the host stores, each record with its fields;
// then each auxiliary command with its texts:
//   auxcommand "NAME"
//     line="..." folder="..." menu="..." title="..." program="..." program2="..."  (a line each)
//     flags=N
// and each call made on the auxiliary commands objects, in order:
//   auxcall 3 "NAME"   (1 add, 2 remove, 3 test)      auxcall 8 N "NAME"   (7, 8: with their number)
std::string Dump(Host& host);

}  // namespace kt::act_host
