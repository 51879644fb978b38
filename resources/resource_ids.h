/* Resource identifiers, shared by the resource script and the C++ code. */
#ifndef LIMESIFTER_RESOURCES_RESOURCE_IDS_H
#define LIMESIFTER_RESOURCES_RESOURCE_IDS_H

/* The command icon: 32 x 32, 16 colours. */
#define IDI_COMMAND 3000

/* The options dialog and its check box "do not extract the marker notes". */
#define IDD_OPTIONS 6000
#define IDC_OMIT_MARKERS 6000

#endif
