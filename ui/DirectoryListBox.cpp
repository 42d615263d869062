#include "DirectoryListBox.h"
