// The files of a search as JSON, shared by which and shadows.
#include "reports.h"

namespace kpath {

Json hitsJson(const std::vector<Hit>& hits) {
  Json files = Json::array();
  for (size_t i = 0; i < hits.size(); ++i) {
    Json hit = Json::object();
    hit.setName("file", hits[i].file);
    hit.set("kind", Json::string(kindLabel(hits[i].kind)));
    hit.set("winner", Json::boolean(i == 0));
    if (!hits[i].also.empty()) {
      Json also = Json::array();
      for (kpDirType k : hits[i].also) also.push(Json::string(kindLabel(k)));
      hit.set("also", also);
    }
    files.push(hit);
  }
  return files;
}

}  // namespace kpath
