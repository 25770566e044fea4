// usableCores: how many processors this process may run on (its CPU
// affinity), the default number of batch jobs.
#pragma once

int usableCores();
