#pragma once

class ReceptionWindow;

// The save's one question about stock: every drug of the visit that its
// in-date stock cannot cover, or whose batches have all expired, listed
// together before anything is written.
namespace stock_confirm {

// True when the save may go on: no drug is short, or the doctor answered 是
// (否 is the default: the visit stays on the window as it was). A file that
// cannot be read within a keystroke's wait asks nothing here; the save itself
// then reports it.
bool confirmStockBeforeSave(ReceptionWindow &window);

}  // namespace stock_confirm
