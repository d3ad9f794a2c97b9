#pragma once
// The names of helpqen's own files, wherever they live (util/FileLocations.h).
inline constexpr const char *kKnowledgeBaseFileName = "dezizor.mdb";
inline constexpr const char *kConfigFileName = "helpqen.conf";
