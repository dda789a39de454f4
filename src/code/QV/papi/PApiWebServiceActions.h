// The weather actions of the portal's web service ("TXWebSrv..."): the
// period and location a client asks about echoed back for the page, and
// the weather word of a forecast image's name.
#pragma once

class HArgs;
class HPApiCommand;
class HValue;

const HValue* TXWebSrvGetWeathersByLocation(HPApiCommand& command);
// Script argument 0: the image name. HServerException 10204 for an empty
// one; "--" for one the table does not know.
const HValue* TXWebSrvHelperImageToWeather(HArgs& args);
