/*
 * Holds what a farm render needs to know and derives the rest from it: the folder's paths, the
 * chunks, the three job scripts and the saved text. Chunks is worked out afresh from the fields on
 * every call, so a plan read back by Load numbers its chunks as the one that was saved. Save and
 * Load have to agree on the keys and the escaping. The scripts quote their paths and options
 * through BatchScript.
 */
#include "host/farm/farm_plan.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "host/farm/batch_script.h"

namespace motes::host {
namespace {

// A value on one line: backslash and line breaks escaped.
std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escape in a single pass, taking each backslash together with the character after it. A
// backslash followed by the letter n in the original was saved with two backslashes, so it comes
// back as those two characters and not as a line break. A lone backslash at the end is kept.
std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
      out += value[i] == 'n' ? '\n' : value[i];
    } else {
      out += value[i];
    }
  }
  return out;
}

// from_chars skips no spaces and stops at the first character that does not fit, so the pointer
// test is what refuses 12x. The value may have been changed even when the result is false.
bool Number(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() && *value >= min && *value <= max;
}

std::string Frames(int32_t first, int32_t last) { return std::to_string(first) + "-" + std::to_string(last); }

}  // namespace

std::string FarmPlan::FarmFolder() const { return output + "/" + kFolderName; }
std::string FarmPlan::CheckpointFolder() const { return FarmFolder() + "/checkpoints"; }
std::string FarmPlan::LogFolder() const { return FarmFolder() + "/logs"; }
std::string FarmPlan::PlanFile() const { return FarmFolder() + "/plan"; }
std::string FarmPlan::JobsFile() const { return FarmFolder() + "/jobs"; }
std::string FarmPlan::ScriptPath(const std::string& step) const { return FarmFolder() + "/" + step + ".sh"; }

std::vector<FarmPlan::Chunk> FarmPlan::Chunks() const {
  std::vector<Chunk> chunks;
  // At least 1, so the division below is valid and the loop advances. The 64-bit type keeps the
  // multiplication and end + 1 from overflowing.
  const int64_t size = std::max(chunk, 1);
  // Boundaries lie on multiples of the size from the scene's start, whatever range was asked for;
  // only the outer chunks may be shorter. With sceneStart 1, first 5, last 25 and size 10, the
  // chunks are 5-10, 11-20 and 21-25: at 5, 4 / 10 + 1 is 1, so the end is 1 + 10 - 1 = 10.
  for (int64_t at = first; at <= last;) {
    // The next multiple of the size from the scene's start.
    const int64_t end = std::min<int64_t>(last, sceneStart + ((at - sceneStart) / size + 1) * size - 1);
    chunks.push_back({static_cast<int32_t>(chunks.size()), static_cast<int32_t>(at), static_cast<int32_t>(end)});
    at = end + 1;
  }
  return chunks;
}

std::string FarmPlan::ScoutScript() const {
  std::vector<std::string> words = {motes,
                                    "--module",
                                    module,
                                    "scout",
                                    scene,
                                    "--checkpoints",
                                    CheckpointFolder(),
                                    "--frames",
                                    Frames(first, last),
                                    "--checkpoint-every",
                                    std::to_string(checkpointEvery)};
  if (hasSeed) words.insert(words.end(), {"--seed", std::to_string(seed)});
  // With exec the program takes the shell's place, so its exit status is the job's and signals
  // reach it directly.
  return BatchScript::Script({"motes farm: the scout, which writes the checkpoints the chunks start from"},
                             "exec " + BatchScript::Command(words) + "\n");
}

std::string FarmPlan::ChunksScript() const {
  // One script serves the whole array: the case turns the task's index into its frames. The :?
  // form ends the script when the variable is unset or empty, and an index that matches no chunk
  // exits with 2.
  std::string body = "case \"${SLURM_ARRAY_TASK_ID:?}\" in\n";
  for (const Chunk& c : Chunks())
    body += "  " + std::to_string(c.index) + ") frames=" + Frames(c.first, c.last) + " ;;\n";
  body += "  *) echo \"motes farm: no chunk ${SLURM_ARRAY_TASK_ID}\" >&2; exit 2 ;;\nesac\n";
  std::vector<std::string> words = {motes, "--module", module, "render", scene, "-o", output};
  // $frames and the CPU count have to be expanded by the shell, so they are added outside Command,
  // whose single quotes would keep them literal. The double quotes still make each one word, and
  // :-1 means one job where Slurm sets no count.
  std::string line = "exec " + BatchScript::Command(words) + " --frames \"$frames\" " +
                     BatchScript::Command({"--resume", "--no-sheet", "--no-preview", "--checkpoints",
                                           CheckpointFolder(), "--checkpoint-every", std::to_string(checkpointEvery)}) +
                     " --jobs \"${SLURM_CPUS_PER_TASK:-1}\"";
  if (hasSeed) line += " " + BatchScript::Command({"--seed", std::to_string(seed)});
  body += line + "\n";
  return BatchScript::Script({"motes farm: one chunk of the frames, the array task's"}, body);
}

std::string FarmPlan::AssembleScript() const {
  std::vector<std::string> words = {motes, "--module", module, "assemble", output, "--frames", Frames(first, last)};
  if (!video.empty()) words.insert(words.end(), {"--video", video});
  return BatchScript::Script({"motes farm: the contact sheet and the preview from the frames on disk"},
                             "exec " + BatchScript::Command(words) + "\n");
}

std::string FarmPlan::Save() const {
  std::string text = "# motes farm plan\n";
  // Load splits a line at its first space, so a key must hold none while a value may. Escape keeps
  // a value with line breaks on one line.
  const auto put = [&text](const std::string& key, const std::string& value) {
    text += key + " " + Escape(value) + "\n";
  };
  put("scene", scene);
  put("output", output);
  put("motes", motes);
  put("module", module);
  put("scene-start", std::to_string(sceneStart));
  put("first", std::to_string(first));
  put("last", std::to_string(last));
  put("chunk", std::to_string(chunk));
  // Load takes the presence of this line as hasSeed, so a plan without a seed must not write one.
  if (hasSeed) put("seed", std::to_string(seed));
  put("checkpoint-every", std::to_string(checkpointEvery));
  put("engine", engine);
  put("partition", partition);
  put("cpus-per-task", std::to_string(cpusPerTask));
  put("time-limit", timeLimit);
  // One line per argument, in order; Load gathers this repeated key into a list.
  for (const std::string& a : sbatchArgs) put("sbatch-arg", a);
  if (!video.empty()) put("video", video);
  return text;
}

// Reads all lines first, then checks and converts them. Fields are assigned along the way, so
// after a false result the plan may be partly filled and must not be used.
bool FarmPlan::Load(const std::string& text, std::string* error) {
  std::map<std::string, std::string> values;
  sbatchArgs.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    // An empty value still has the space after its key, as Save writes for a plan without a
    // partition, so such a line passes and gives an empty string.
    if (space == std::string::npos) {
      *error = "the farm's plan has a line without a value: " + line;
      return false;
    }
    const std::string key = line.substr(0, space), value = Unescape(line.substr(space + 1));
    if (key == "sbatch-arg") {
      sbatchArgs.push_back(value);
    } else {
      // A repeated key keeps its last value. Unknown keys are stored but not looked at.
      values[key] = value;
    }
  }
  for (const char* key : {"scene", "output", "motes", "module", "first", "last", "chunk", "engine"}) {
    if (values.count(key) == 0) {
      *error = std::string("the farm's plan names no ") + key;
      return false;
    }
  }
  scene = values["scene"];
  output = values["output"];
  motes = values["motes"];
  module = values["module"];
  engine = values["engine"];
  // Indexing the map gives an empty string for an absent key, so these three lines may be missing
  // from the plan.
  partition = values["partition"];
  timeLimit = values["time-limit"];
  video = values["video"];
  int64_t n = 0;
  // An absent key reads as empty text, which Number refuses. That makes scene-start,
  // checkpoint-every and cpus-per-task required too, although the list above does not name them.
  const auto number = [&](const char* key, int64_t min, int64_t max, int32_t* out) {
    if (!Number(values[key], min, max, &n)) {
      *error = std::string("the farm's plan has no valid ") + key;
      return false;
    }
    *out = static_cast<int32_t>(n);
    return true;
  };
  if (!number("scene-start", 0, 99999, &sceneStart) || !number("first", 0, 99999, &first) ||
      !number("last", 0, 99999, &last) || !number("chunk", 1, 99999, &chunk) ||
      !number("checkpoint-every", 1, 99999, &checkpointEvery) || !number("cpus-per-task", 1, 4096, &cpusPerTask)) {
    return false;
  }
  hasSeed = values.count("seed") != 0;
  if (hasSeed) {
    // The 64-bit n holds the full range of an unsigned 32-bit seed, which the int32_t helper above
    // could not return.
    if (!Number(values["seed"], 0, UINT32_MAX, &n)) {
      *error = "the farm's plan has no valid seed";
      return false;
    }
    seed = static_cast<uint32_t>(n);
  }
  // Both ends are included, so first equal to last is a valid plan of one frame.
  if (first > last) {
    *error = "the farm's plan has no frames";
    return false;
  }
  return true;
}

}  // namespace motes::host
