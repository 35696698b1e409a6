// The design file of the model of conditions with replicates: one replicate a
// line, four tab-separated fields, which the workflow writes from its
// samples and tesselcontrast reads.
//
//   # comment lines and blank lines are skipped
//   sample  condition  folder  scale
//
// folder: a folder of tesselbin with the replicate's counts and, where it
// was binned with its control (tesselbin --control-counts), the control's
// counts, which give the replicate's background level (else the treatment's
// own wide median does); scale: depth (the reads kept), spikein=READS (the
// replicate's spike-in reads) or factor=F (a spike-in factor that its reads
// are multiplied by to be normalised, such as 10^6 / spike-in reads). A
// sample named twice, an empty field and a scale of another form are refused
// with the file and line.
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
  std::string folder;  // of tesselbin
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

// The conditions a model weighs and their replicates.
struct DesignChoice {
  std::vector<std::string> conditions;     // one or two, the first first
  std::vector<DesignReplicate> replicates; // the first condition's first, each in the file's order
};

// The replicates of the named conditions (one or two). An empty list takes
// the file's conditions when there are one or two. Refuses a condition the
// file does not name, a condition named twice, and a mix of depth and
// spike-in scales (a model weighs every replicate in one unit).
DesignChoice chooseConditions(const Design& design, const std::vector<std::string>& named);

}  // namespace tessel
