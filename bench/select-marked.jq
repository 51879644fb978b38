# The yardstick: what one run of the command does to a document, in jq.
# Keeps the pages that carry a lime marker (a top-level sticky note, type
# 32794, whose %FillColor is 12779421), in their order, with every other
# member as it was. Run as: jq --indent 2 -f select-marked.jq IN > OUT
.pages |= map(select(any(.annotations[];
  .type == 32794 and .attributes["%FillColor"] == 12779421)))
