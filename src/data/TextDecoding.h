#pragma once
// Filled in by the data-layer work.
