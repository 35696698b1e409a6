"""The MultiQC table of one contrast (its rule's shell command): one row from
tesselcontrast's summary (what, of what, value): the two conditions, the
regions gained and lost in the second and their bp, the replicates' agreement
in each condition (the mean correlation of their counts over their levels,
pair by pair) and the global log2 ratio of the conditions' backgrounds per
unit of scale (the spike-ins' where given). The first line names its section
of workflow/multiqc_config.yaml.

    contrast_table.py --contrast NAME SUMMARY > TABLE"""
import argparse
import sys

SECTION = "# id: 'tessel_contrast'\n"
COLUMNS = ["First", "Second", "Regions gained", "Regions lost", "bp gained", "bp lost",
           "Agreement, first", "Agreement, second", "Global log2 ratio"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--contrast", required=True)
    parser.add_argument("summary")
    arguments = parser.parse_args()
    values = {}
    with open(arguments.summary, encoding="utf-8") as data:
        for line in data:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3:
                values[(fields[0], fields[1])] = fields[2]
    first, second = values[("condition", "1")], values[("condition", "2")]
    row = [first, second, values[("regions", "gained")], values[("regions", "lost")], values[("bp", "gained")],
           values[("bp", "lost")], values[("agreement", first)], values[("agreement", second)],
           values[("global_log2_ratio", ".")]]
    sys.stdout.write(SECTION + "\t".join(["Contrast"] + COLUMNS) + "\n" + "\t".join([arguments.contrast] + row) + "\n")


if __name__ == "__main__":
    main()
