// The design file of the model of conditions with replicates: one replicate a
// line, five tab-separated fields, which the workflow writes from its
// samples and tesselfit contrast and tesselcontrast read.
//
//   # comment lines and blank lines are skipped
//   sample  condition  treatment  control  scale
//
// treatment: a folder of tesselbin with the replicate's counts; control: a
// folder of tesselbin whose counts are the replicate's control, or - for
// none (then the treatment folder's control counts, tesselbin
// --control-counts, where it has them, else the treatment's own wide
// median); scale: depth (the reads kept), spikein=READS (the replicate's
// spike-in reads) or factor=F (a spike-in factor that its reads are
// multiplied by to be normalised, such as 10^6 / spike-in reads). A sample
// named twice, an empty field and a scale of another form are refused with
// the file and line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

enum class ScaleKind { Depth, SpikeIn, Factor };

struct DesignReplicate {
  std::string sample;
  std::string condition;
  std::string treatment;  // folder
  std::string control;    // folder, or empty for none
  ScaleKind scale = ScaleKind::Depth;
  double scaleValue = 0;  // the spike-in reads, or the factor
  int64_t line = 0;
};

struct Design {
  std::string file;
  std::vector<DesignReplicate> replicates;
  std::vector<std::string> conditions;  // in the order the file first names them
};

Design readDesignFile(const std::string& name);

// The replicates of the named conditions (one or two), the first condition's
// first, each in the file's order. An empty list takes the file's conditions
// when there are one or two. Refuses a condition the file does not name, a
// condition named twice, and a mix of depth and spike-in scales (a model
// weighs every replicate in one unit).
std::vector<DesignReplicate> replicatesOf(const Design& design, std::vector<std::string>& conditions);

}  // namespace tessel
