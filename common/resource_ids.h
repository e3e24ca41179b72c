// Identifiers shared by the resource script and the code.
#ifndef VELMORA_RESOURCE_IDS_H
#define VELMORA_RESOURCE_IDS_H

#define IDC_MODIFY  3001
#define IDC_CLOSE   3002
#define IDC_RESULTS 3003
#define IDI_APP     1001

#endif
