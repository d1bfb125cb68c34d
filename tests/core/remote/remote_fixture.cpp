/*
 * Storage for the recorders that RemoteModel's hooks append to and SetUp empties.
 */
#include "remote_fixture.h"

std::vector<ParamId> RemoteModel::shown;
std::vector<std::string> RemoteModel::log;
std::vector<std::vector<uint8_t>> RemoteModel::frames;
