#pragma once
// The browser build's word to its page (app/web/page.js) that the run ended, with its exit
// status: the page then shows the report and the status.

namespace web {

void tellPageExit(int status);

}  // namespace web
